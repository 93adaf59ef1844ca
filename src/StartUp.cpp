#include "Messages.h"
#include "mdlLauncher.h"
#include "platform/Platform.h"
#include "platform/Text.h"

namespace mdlLauncher {

void Main() {
    Main(kVersions);
}

void Main(VersionTable versions) {
    // No handler here on purpose: a link that cannot be taken apart ends the
    // program with the runtime's report.
    ReadVersionAvailability(versions);

    // The platform may wrap the link in quotes; no quote survives anywhere.
    const std::wstring link = platform::ReplaceAll(platform::ArgumentText(), L"\"", L"");
    if (link == L"") {
        platform::ShowMessage(messages::kNoLink, platform::kMbIconInformation, messages::kErrorTitle);
        return;
    }

    const ConnectRequest request = ParseLink(link, versions);
    UseVersion124 = request.UseVersion124;
    // The row itself: for the shipped table, the one UseVersion124 names.
    LaunchGame(request.Host, request.Port, *request.Version, request.Password);
}

}  // namespace mdlLauncher
