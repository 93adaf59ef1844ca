#include "Messages.h"
#include "mdlLauncher.h"
#include "platform/Platform.h"
#include "platform/Text.h"

namespace mdlLauncher {

bool HaveVersion123 = false;
bool HaveVersion124 = false;
bool UseVersion124 = false;

void Main() {
    // No handler here on purpose: a link that cannot be taken apart ends the
    // program with the runtime's report.
    ReadVersionAvailability();

    // The platform may wrap the link in quotes; no quote survives anywhere.
    const std::wstring link = platform::ReplaceAll(platform::ArgumentText(), L"\"", L"");
    if (link == L"") {
        platform::ShowMessage(messages::kNoLink, platform::kMbIconInformation, messages::kErrorTitle);
        return;
    }

    const ConnectRequest request = ParseLink(link);
    UseVersion124 = request.UseVersion124;
    LaunchGame(request.Host, request.Port, UseVersion124, request.Password);
}

}  // namespace mdlLauncher
