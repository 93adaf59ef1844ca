#include "platform/WindowsCommandLine.h"

#include <cstdint>

#include "platform/Text.h"

namespace platform {

std::size_t Utf16Length(const std::wstring& text) {
    // On Windows a wchar_t already is one unit.
    std::size_t units = text.size();
    for (const wchar_t c : text) units += static_cast<std::uint32_t>(c) >> 16 != 0 ? 1 : 0;
    return units;
}

std::wstring QuoteArgument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;

    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count only before a quote: there each stands doubled,
        // and one more escapes the quote itself.
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        quoted += c;
        backslashes = 0;
    }
    // Before the closing quote, too.
    quoted.append(2 * backslashes, L'\\');
    quoted += L'"';
    return quoted;
}

std::wstring JoinArguments(const std::vector<std::wstring>& arguments) {
    std::wstring joined;
    for (const std::wstring& argument : arguments) joined += L" " + QuoteArgument(argument);
    return joined;
}

std::vector<std::wstring> SplitCommandLine(const std::wstring& commandLine) {
    std::vector<std::wstring> arguments;
    if (commandLine.empty()) return arguments;

    // The program's name has rules of its own: quotes only group, and a
    // backslash is just a character.
    std::size_t i = 0;
    const std::size_t n = commandLine.size();
    std::wstring name;
    if (commandLine[0] == L'"') {
        for (i = 1; i < n && commandLine[i] != L'"'; ++i) name += commandLine[i];
        if (i < n) ++i;
    } else {
        for (; i < n && !IsBlank(commandLine[i]); ++i) name += commandLine[i];
    }
    arguments.push_back(name);

    while (i < n && IsBlank(commandLine[i])) ++i;
    if (i == n) return arguments;

    std::wstring current;
    std::size_t backslashes = 0;
    int quotes = 0;  // 1 inside a quoted part; runs of quotes count modulo 3
    while (i < n) {
        const wchar_t c = commandLine[i];
        if (IsBlank(c) && quotes == 0) {
            arguments.push_back(current);
            current.clear();
            while (i < n && IsBlank(commandLine[i])) ++i;
            if (i == n) return arguments;
            backslashes = 0;
        } else if (c == L'\\') {
            current += c;
            ++backslashes;
            ++i;
        } else if (c == L'"') {
            if (backslashes % 2 == 0) {
                current.resize(current.size() - backslashes / 2);
                ++quotes;
            } else {
                current.resize(current.size() - backslashes / 2 - 1);
                current += L'"';
            }
            ++i;
            backslashes = 0;
            // Every third quote of a run stands for itself.
            for (; i < n && commandLine[i] == L'"'; ++i) {
                if (++quotes == 3) {
                    current += L'"';
                    quotes = 0;
                }
            }
            if (quotes == 2) quotes = 0;
        } else {
            current += c;
            backslashes = 0;
            ++i;
        }
    }
    arguments.push_back(current);
    return arguments;
}

}  // namespace platform
