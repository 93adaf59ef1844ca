#include "mdlLauncher.h"
#include "platform/Platform.h"

namespace mdlLauncher {

void ReadVersionAvailability(VersionTable versions) {
    // Anything but the exact marker counts as installed, the empty text too.
    for (const GameVersion& version : versions) {
        if (platform::GetSetting(kApplication, kSection, std::wstring(version.key), kNotAvailable) != kNotAvailable) {
            *version.have = true;
        }
    }
}

std::wstring LookUpGamePath(const std::wstring& versionKey) {
    return platform::GetSetting(kApplication, kSection, versionKey);
}

platform::StoredSetting LookUpGame(const std::wstring& versionKey) {
    return platform::ReadStoredCommand(kApplication, kSection, versionKey);
}

}  // namespace mdlLauncher
