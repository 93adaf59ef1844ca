// Which program a stored command starts, and what of the line may reach
// cmd.exe: one answer for both builds, both POSIX routes, the builder's cmd
// check and its length count. Each platform supplies only the probe that
// says whether a name is a file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace platform {

// The file that a name stands for, as the platform finds it (a bare name
// may be looked up on a search path), or nothing when there is none. A
// reference to a function or to a callable, for the length of one call: it
// is a parameter, never kept. Not std::function, which would bring a part
// of the C++ runtime along that the POSIX program links in.
class FindFile {
public:
    using Function = std::optional<std::wstring> (*)(const std::wstring& name);
    FindFile(Function function)  // NOLINT(google-explicit-constructor): as std::function takes one
        : function_(function) {}
    template <typename Callable>
    FindFile(const Callable& callable)  // NOLINT(google-explicit-constructor)
        : callable_(&callable), call_([](const void* object, const std::wstring& name) {
              return (*static_cast<const Callable*>(object))(name);
          }) {}
    std::optional<std::wstring> operator()(const std::wstring& name) const {
        return function_ != nullptr ? function_(name) : call_(callable_, name);
    }

private:
    Function function_ = nullptr;
    const void* callable_ = nullptr;
    std::optional<std::wstring> (*call_)(const void*, const std::wstring&) = nullptr;
};

struct StoredProgram {
    // The program's name as the stored command writes it, quotes removed.
    std::wstring written;
    // The file the probe gave for it (".exe" added where that was the name
    // found); empty when nothing was found.
    std::wstring file;
    // The rest of the stored command after the program, as written.
    std::wstring arguments;
    bool quoted = false;
    // The first word has no path and more words follow it: a runner such
    // as `wine`, never the game's own file.
    bool runner = false;

    bool Found() const { return !file.empty(); }
};

// The program as CreateProcessW picks it: a quoted name as it stands; an
// unquoted value that names a file as a whole, that file, nothing searched;
// otherwise each blank in turn, shortest first. A name without an extension
// is tried with ".exe" first, then as it stands. When nothing is found,
// `written` is the first word (or the quoted name) and `file` is empty.
StoredProgram ResolveStoredCommand(const std::wstring& stored, const FindFile& find);

// The line a start hands over for this program and the rest of the line
// (what followed the stored command): an unquoted program with a blank in
// it gets quotes, so that the program started is the one found.
std::wstring LineToStart(const StoredProgram& program, const std::wstring& rest);

// Whether starting a line may add two quotes around this stored command's
// program (see LineToStart): it is unquoted and has a blank.
bool QuotesMayBeAdded(const std::wstring& storedCommand);

// Whether a line with this stored command may reach cmd.exe, which no
// quoting protects a text from: some word of it, quotes removed and letter
// case ignored, names cmd or cmd.exe or a .bat or .cmd file, or one of the
// names Windows tries at its blanks does. Trailing dots and blanks are
// dropped first, as Windows drops them.
bool MayReachCmd(const std::wstring& storedCommand);

}  // namespace platform
