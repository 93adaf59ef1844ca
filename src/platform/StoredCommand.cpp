#include "platform/StoredCommand.h"

#include <algorithm>
#include <vector>

#include "platform/WindowsCommandLine.h"

namespace platform {

namespace {

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

wchar_t Lower(wchar_t c) {
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

bool EndsWith(const std::wstring& text, const std::wstring& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::size_t FilePartStart(const std::wstring& name) {
    const std::size_t separator = name.find_last_of(L"\\/:");
    return separator == std::wstring::npos ? 0 : separator + 1;
}

bool IsCmdOrBatch(std::wstring name) {
    while (!name.empty() && (name.back() == L'.' || IsBlank(name.back()))) name.pop_back();
    for (wchar_t& c : name) c = Lower(c);
    const std::wstring file = name.substr(FilePartStart(name));
    return EndsWith(name, L".bat") || EndsWith(name, L".cmd") || file == L"cmd" || file == L"cmd.exe";
}

// The names tried for one candidate: with ".exe" first when it has no
// extension, then as it stands.
bool FindName(const std::wstring& candidate, const FindFile& find, StoredProgram& program) {
    if (candidate.empty()) return false;
    std::vector<std::wstring> names;
    if (candidate.find(L'.', FilePartStart(candidate)) == std::wstring::npos) names.push_back(candidate + L".exe");
    names.push_back(candidate);
    for (const std::wstring& name : names) {
        if (std::optional<std::wstring> file = find(name); file && !file->empty()) {
            program.written = candidate;
            program.file = std::move(*file);
            return true;
        }
    }
    return false;
}

}  // namespace

StoredProgram ResolveStoredCommand(const std::wstring& stored, const FindFile& find) {
    StoredProgram program;
    const auto done = [&]() {
        program.runner = program.written.find_first_of(L"\\/:") == std::wstring::npos &&
                         program.arguments.find_first_not_of(L" \t") != std::wstring::npos;
        return program;
    };
    if (!stored.empty() && stored[0] == L'"') {
        const std::size_t close = stored.find(L'"', 1);
        const std::wstring name = stored.substr(1, close == std::wstring::npos ? close : close - 1);
        program.quoted = true;
        program.arguments = close == std::wstring::npos ? std::wstring() : stored.substr(close + 1);
        if (!FindName(name, find, program)) program.written = name;
        return done();
    }
    // Named as a whole, it is that file: nothing planted at a blank of it
    // can start in its place.
    if (FindName(stored, find, program)) return done();
    for (std::size_t at = 0; at < stored.size(); ++at) {
        if (!IsBlank(stored[at])) continue;
        if (FindName(stored.substr(0, at), find, program)) {
            program.arguments = stored.substr(at);
            return done();
        }
    }
    // Nothing found: the first word is what was meant.
    std::size_t end = 0;
    while (end < stored.size() && !IsBlank(stored[end])) ++end;
    program.written = stored.substr(0, end);
    program.arguments = stored.substr(end);
    return done();
}

std::wstring LineToStart(const StoredProgram& program, const std::wstring& rest) {
    // A quoted name goes back as written, closing quote and all.
    const bool quote = program.quoted || program.written.find_first_of(L" \t") != std::wstring::npos;
    return (quote ? L"\"" + program.written + L"\"" : program.written) + program.arguments + rest;
}

bool QuotesMayBeAdded(const std::wstring& storedCommand) {
    return !storedCommand.empty() && storedCommand[0] != L'"' &&
           storedCommand.find_first_of(L" \t") != std::wstring::npos;
}

bool MayReachCmd(const std::wstring& storedCommand) {
    for (const std::wstring& word : SplitCommandLine(storedCommand)) {
        if (IsCmdOrBatch(word)) return true;
    }
    if (storedCommand.empty() || storedCommand[0] == L'"') return false;
    // An unquoted name is tried at each blank, up to the first quote (no
    // file's name holds one).
    const std::size_t end = std::min(storedCommand.find(L'"'), storedCommand.size());
    for (std::size_t at = 0; at <= end; ++at) {
        if ((at == end || IsBlank(storedCommand[at])) && IsCmdOrBatch(storedCommand.substr(0, at))) return true;
    }
    return false;
}

}  // namespace platform
