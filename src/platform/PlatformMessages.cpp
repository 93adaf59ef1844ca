/*
 * Puts together the phrases that name a program or file and say why a stored command's chain may
 * not hand a link's words on. Each public function passes a name and its fixed parts to one
 * helper, which quotes the name and appends the parts in order. No state is kept, so the functions
 * can be called in any order.
 */
#include "platform/PlatformMessages.h"

#include <initializer_list>
#include <string_view>

namespace platform::messages {

namespace {

// Opens with a comma because it follows a finished clause, such as a closing quote or "beside it".
constexpr wchar_t kDecidesTheText[] = L", which decides what becomes of a link's text";
// Ends with the article and a blank, so the caller adds just the noun: "command" or "program".
constexpr wchar_t kMayReadAs[] = L", which may read a link's text as a ";

// A reason put together part by part, a name in quotes first: one loop
// rather than a chain of `a + b`, each of which would be code of its own.
std::wstring Named(const std::wstring& name, std::initializer_list<std::wstring_view> parts) {
    std::wstring text = L"'" + name + L"'";
    // The views need to live no longer than this call, since their characters are copied. Nothing
    // is escaped: a quote inside a name appears as it stands.
    for (const std::wstring_view part : parts) text.append(part);
    return text;
}

}  // namespace

std::wstring QuotedName(const std::wstring& name) {
    return Named(name, {});
}

std::wstring NotThere(const std::wstring& name) {
    return Named(name, {L" is not there"});
}

std::wstring NotThereForWine(const std::wstring& name) {
    return Named(name, {L" is not there", L" for Wine"});
}

std::wstring NotAProgramOfItsKind(const std::wstring& file, bool windows) {
    return Named(file, {windows ? L" is not a Windows program"
                                : L" is not a program of this system (a script, or another file)"});
}

std::wstring OneOfTheSystems(const std::wstring& file) {
    return Named(file, {L" is one of the system's own programs", kMayReadAs, L"command"});
}

std::wstring HasOtherNames(const std::wstring& file) {
    return Named(file, {L" has other names (hard links), so what it is cannot be told by this one"});
}

std::wstring IsAnInterpreter(const std::wstring& file) {
    return Named(file, {L" is an interpreter", kMayReadAs, L"program"});
}

std::wstring IsGivenAFile(const std::wstring& file, const std::wstring& named) {
    return Named(file, {L" is given the file '", named, L"'", kDecidesTheText});
}

std::wstring RunsAScriptBeside(const std::wstring& file, const std::wstring& script) {
    return Named(file, {L" runs the script '", script, L"' beside it", kDecidesTheText});
}

std::wstring NamedLikeButNotOwn(const std::wstring& file, bool wine) {
    return Named(file, {L" has the name of ", wine ? L"Wine" : L"a wrapper",
                        L" but is not the system's own nor a Wine build's"});
}

std::wstring GivenAnUnknownOption(const std::wstring& wrapper) {
    return Named(wrapper, {L" is given an option not known to pass words on"});
}

std::wstring FoundOnAPathItSets(const std::wstring& name) {
    return Named(name, {L" is looked up on a PATH the stored command sets"});
}

}  // namespace platform::messages
