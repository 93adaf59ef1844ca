// The one property that every test of the game's command line checks, with
// whichever split it trusts (ours, or Windows' own under Wine): the line
// splits into the stored path's own arguments, then exactly "-connect",
// host + ":" + port and "-password=" + password.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Messages.h"
#include "mdlLauncher.h"
#include "platform/Text.h"

namespace testlinks {

// What a refused link shows.
inline const std::wstring kRefusedPrompt =
    mdlLauncher::messages::RunTimeError(platform::StandardError(platform::kInvalidArgument));

using Args = std::vector<std::wstring>;
using SplitFunction = std::function<Args(const std::wstring&)>;

inline Args GameArgumentsFor(const SplitFunction& split, const std::wstring& storedPath,
                             const mdlLauncher::ConnectRequest& request) {
    Args expected = split(storedPath);
    expected.insert(expected.end(),
                    {L"-connect", request.Host + L":" + request.Port, L"-password=" + request.Password});
    return expected;
}

inline bool TheGameGetsExactlyTheLinksTexts(const SplitFunction& split, const std::wstring& storedPath,
                                            const mdlLauncher::ConnectRequest& request, const std::wstring& line) {
    return split(line) == GameArgumentsFor(split, storedPath, request);
}

// The same of a start as the launch hands it over: the stored path as it
// was read, then exactly the three arguments, each the link's texts.
inline bool TheStartCarriesExactlyTheLinksTexts(const std::wstring& storedText, const Args& arguments,
                                                const std::wstring& storedPath,
                                                const mdlLauncher::ConnectRequest& request) {
    return storedText == storedPath &&
           arguments == Args{L"-connect", request.Host + L":" + request.Port, L"-password=" + request.Password};
}

// Whether the line builder refuses a request whatever the route: a host
// that would read as an option, a control character (NUL to U+001F, DEL to
// U+009F, the line and paragraph separators) or format character (category
// Cf) that decoding gave in any of the three texts, and in the host or
// port a default-ignorable one (the one rule's tables: TextTests and the
// join page's grammar test pin them).
inline bool EveryRouteRefuses(const mdlLauncher::ConnectRequest& request) {
    bool refused = !request.Host.empty() && request.Host[0] == L'-';
    // Host and port are one word of the game's: nothing in it may show as
    // nothing; the password may hold what an emoji does.
    for (const std::wstring* text : {&request.Host, &request.Port}) {
        refused = refused || platform::HoldsInvisibleCharacter(*text);
    }
    return refused || platform::HoldsControlOrFormatCharacter(request.Password);
}

}  // namespace testlinks
