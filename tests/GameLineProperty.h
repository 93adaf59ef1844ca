// The one property that every test of the game's command line checks, with
// whichever split it trusts (ours, or Windows' own under Wine): the line
// splits into the stored path's own arguments, then exactly "-connect",
// host + ":" + port and "-password=" + password.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "mdlLauncher.h"

namespace testlinks {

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

}  // namespace testlinks
