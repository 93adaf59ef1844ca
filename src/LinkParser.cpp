#include "mdlLauncher.h"
#include "platform/Text.h"

namespace mdlLauncher {

const GameVersion& SelectVersion(VersionTable versions, const std::wstring& versionSegment) {
    const GameVersion* fallback = nullptr;
    for (const GameVersion& version : versions) {
        if (version.linkText.empty()) {
            fallback = &version;
        } else if (versionSegment.find(version.linkText) != std::wstring::npos) {
            return version;
        }
    }
    return *fallback;
}

// [password@]host[:port]/version (README, "Links"), after a six-character
// scheme that is never compared. The link is cut first, so that an escaped
// "@", "/" or ":" stays inside its member; then host, port and password are
// percent-decoded, as every browser encodes a link before handing it over.
// The version segment is read as written, against the version table.
// Nothing is trimmed or validated.
ConnectRequest ParseLink(const std::wstring& text, VersionTable versions) {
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
    request.Version = &SelectVersion(versions, versionSegment);
    request.UseVersion124 = request.Version->key == kVersion124.key;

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
