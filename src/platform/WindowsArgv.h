// Windows' rules for one command line holding many arguments: how a program
// splits it (as CommandLineToArgvW does) and how to quote one argument so
// that it comes out of that split unchanged.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The argument itself when it holds no blank, tab, newline, vertical tab or
// double quote; otherwise wrapped in quotes with its backslashes doubled
// where they come before a quote.
std::wstring QuoteArgument(const std::wstring& argument);

// The arguments of a command line, the program's name first.
std::vector<std::wstring> SplitCommandLine(const std::wstring& commandLine);

}  // namespace platform
