// What both ports' messages modules share: the reasons the shared rules
// raise, and the phrases both checks use, each spelt once.
#pragma once

#include <cstddef>
#include <string>

#include "platform/RuntimeError.h"

namespace platform::messages {

// A link's text that is not simple, for a route not known to pass words on.
inline constexpr FailureReason kLinkTextNotSimple{"link-text-not-simple", kInvalidArgument};
// A line longer than the program at its end takes (cmd's, Wine's).
inline constexpr FailureReason kLineTooLong{"line-too-long", kInvalidArgument};

// An ASCII phrase as the narrow text the POSIX side writes, made when the
// program is compiled.
template <std::size_t N>
struct NarrowText {
    char text[N] = {};
    constexpr explicit NarrowText(const wchar_t (&wide)[N]) {
        for (std::size_t i = 0; i < N; ++i) text[i] = static_cast<char>(wide[i]);
    }
};

// The checks' phrases.
// A version not installed: its setting holds the installer's marker.
inline constexpr wchar_t kNotInstalledBefore[] = L"its setting is \"", kNotInstalledAfter[] = L"\" or missing";
inline constexpr wchar_t kWhichIsNotThere[] = L", which is not there";

// Why a route takes simple texts only: the first link of a stored
// command's chain not known to hand a link's words on unchanged, in a few
// words a player can act on. Names are shown in single quotes.
std::wstring QuotedName(const std::wstring& name);       // "'x'"
std::wstring NotThere(const std::wstring& name);         // "'x' is not there"
std::wstring NotThereForWine(const std::wstring& name);  // "'x' is not there for Wine"
// "'x' is not a Windows program", or not one of this system.
std::wstring NotAProgramOfItsKind(const std::wstring& file, bool windows);
std::wstring OneOfTheSystems(const std::wstring& file);
std::wstring HasOtherNames(const std::wstring& file);
std::wstring IsAnInterpreter(const std::wstring& file);
std::wstring IsGivenAFile(const std::wstring& file, const std::wstring& named);
std::wstring RunsAScriptBeside(const std::wstring& file, const std::wstring& script);
// "'x' has the name of Wine (a wrapper) but is not the system's own nor a
// Wine build's".
std::wstring NamedLikeButNotOwn(const std::wstring& file, bool wine);
std::wstring GivenAnUnknownOption(const std::wstring& wrapper);
// "'x' is looked up on a PATH the stored command sets".
std::wstring FoundOnAPathItSets(const std::wstring& name);
inline constexpr wchar_t kWineGivenNoProgram[] = L"Wine is given no program";
inline constexpr wchar_t kWineStartGivenMore[] =
    L"Wine's start is given something other than its options, /unix and the game";
inline constexpr wchar_t kWineExplorerGivenMore[] =
    L"Wine's explorer is given something other than /desktop= and the game";
inline constexpr wchar_t kRunnerMayReadAgain[] = L"its runner may read a link's text again";
inline constexpr wchar_t kChainTooLong[] = L"a chain of more than 16 wrappers";

}  // namespace platform::messages
