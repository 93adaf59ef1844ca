/*
 * Builds the two message texts that carry a value known only at run time, a version's name or a
 * failure.
 */
#include "Messages.h"

#include "platform/Text.h"

namespace mdlLauncher::messages {

std::wstring NoSuchVersion(const std::wstring& version) {
    return L"You don't have this VO4 version (" + version + L")";
}

std::wstring RunTimeError(const platform::RuntimeError& failure) {
    return L"Run-Time Error" + platform::DecimalText(failure.number) + L"\r\n" + failure.description;
}

}  // namespace mdlLauncher::messages
