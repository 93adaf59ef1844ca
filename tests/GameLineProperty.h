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
// that would read as an option, or a control character (NUL to U+001F,
// DEL) or format character (category Cf, the one rule's table: TextTests
// and the join page's grammar test pin it) that decoding gave in any of the
// three texts.
inline bool EveryRouteRefuses(const mdlLauncher::ConnectRequest& request) {
    bool refused = !request.Host.empty() && request.Host[0] == L'-';
    for (const std::wstring* text : {&request.Host, &request.Port, &request.Password}) {
        refused = refused || platform::HoldsControlOrFormatCharacter(*text);
    }
    return refused;
}

}  // namespace testlinks
