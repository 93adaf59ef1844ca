#include "mdlLauncher.h"
#include "platform/Text.h"

namespace mdlLauncher {

// [password@]host[:port]/version, after a six-character scheme that is never
// compared. Nothing is decoded, trimmed or validated here.
ConnectRequest ParseLink(const std::wstring& text) {
    using platform::Piece;
    using platform::Split;

    ConnectRequest request{};
    std::wstring rest = platform::DropLeft(text, 6);

    const std::size_t at = rest.find(L'@');
    if (at != std::wstring::npos) {
        request.Password = rest.substr(0, at);
        rest = Piece(Split(rest, L"@"), 1);
    }

    const platform::Pieces segments = Split(rest, L"/");
    const std::wstring& hostSegment = Piece(segments, 0);
    const std::wstring& versionSegment = Piece(segments, 1);
    request.UseVersion124 = !platform::Contains(versionSegment, L"23");

    if (platform::Contains(hostSegment, L":")) {
        const platform::Pieces hostAndPort = Split(hostSegment, L":");
        request.Host = Piece(hostAndPort, 0);
        request.Port = Piece(hostAndPort, 1);
    } else {
        request.Host = hostSegment;
        request.Port = kDefaultPort;
    }
    return request;
}

}  // namespace mdlLauncher
