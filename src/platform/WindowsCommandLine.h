// Windows' rules for one command line holding many arguments: how a program
// splits it (as CommandLineToArgvW does) and how to quote one argument so
// that it comes out of that split unchanged.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// The argument itself when it holds no blank, tab, newline, vertical tab or
// double quote; otherwise wrapped in quotes with its backslashes doubled
// where they come before a quote.
std::wstring QuoteArgument(const std::wstring& argument);

// The arguments as they follow a program on a Windows line: each after one
// blank, quoted by QuoteArgument. Only a start that hands Windows one line
// joins them.
std::wstring JoinArguments(const std::vector<std::wstring>& arguments);

// The longest line that CreateProcessW takes: 32,767 characters with the
// terminating NUL.
constexpr std::size_t kWindowsMaxLineLength = 32766;

// A text's length as Windows counts it, in UTF-16 units: a character
// outside the Basic Multilingual Plane counts two on every build.
std::size_t Utf16Length(const std::wstring& text);

// The arguments of a command line, the program's name first, by the rules
// that CommandLineToArgvW documents: the name ends at the first blank or tab,
// or at its closing quote, and a backslash in it is just a character; after
// it, 2n backslashes before a quote give n and the quote opens or closes a
// quoted part, 2n+1 give n and a literal quote, backslashes elsewhere stand
// for themselves. Inside a run of quotes every third one is literal, as
// CommandLineToArgvW does it; the C runtime changed its own rule there in
// 2008 and differs (see the tests).
std::vector<std::wstring> SplitCommandLine(const std::wstring& commandLine);

}  // namespace platform
