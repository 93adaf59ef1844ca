#include "mdlLauncher.h"
#include "platform/Platform.h"

namespace mdlLauncher {

namespace {
// What the installer stores for a version it did not install.
const std::wstring kNotAvailable = L"not-available";
}  // namespace

void ReadVersionAvailability() {
    // Anything but the exact marker counts as installed, the empty text too.
    if (platform::GetSetting(kApplication, kSection, kVersion123, kNotAvailable) != kNotAvailable) {
        HaveVersion123 = true;
    }
    if (platform::GetSetting(kApplication, kSection, kVersion124, kNotAvailable) != kNotAvailable) {
        HaveVersion124 = true;
    }
}

std::wstring LookUpGamePath(const std::wstring& versionKey) {
    return platform::GetSetting(kApplication, kSection, versionKey);
}

platform::StoredSetting LookUpGame(const std::wstring& versionKey) {
    return platform::ReadStoredCommand(kApplication, kSection, versionKey);
}

}  // namespace mdlLauncher
