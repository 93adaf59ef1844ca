#include "mdlLauncher.h"
#include "platform/Text.h"

namespace mdlLauncher {

// [password@]host[:port]/version (README, "Links"), after a six-character
// scheme that is never compared. The link is cut first, so that an escaped
// "@", "/" or ":" stays inside its member; then host, port and password are
// percent-decoded, as every browser encodes a link before handing it over.
// The version segment is read as written. Nothing is trimmed or validated.
ConnectRequest ParseLink(const std::wstring& text) {
    using platform::PercentDecode;
    using platform::Piece;
    using platform::Split;

    ConnectRequest request{};
    std::wstring rest = platform::DropLeft(text, 6);

    const std::size_t at = rest.find(L'@');
    if (at != std::wstring::npos) {
        request.Password = PercentDecode(rest.substr(0, at));
        rest = Piece(Split(rest, L"@"), 1);
    }

    const platform::Pieces segments = Split(rest, L"/");
    const std::wstring hostSegment = Piece(segments, 0);
    const std::wstring versionSegment = Piece(segments, 1);
    request.UseVersion124 = !platform::Contains(versionSegment, L"23");

    if (platform::Contains(hostSegment, L":")) {
        const platform::Pieces hostAndPort = Split(hostSegment, L":");
        request.Host = PercentDecode(Piece(hostAndPort, 0));
        request.Port = PercentDecode(Piece(hostAndPort, 1));
    } else {
        request.Host = PercentDecode(hostSegment);
        request.Port = kDefaultPort;
    }
    return request;
}

}  // namespace mdlLauncher
