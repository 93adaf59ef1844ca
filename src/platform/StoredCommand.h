// Which program a stored command starts, and whether what follows it
// reaches the game unchanged: one answer for both builds and every POSIX
// route. Each platform supplies only the probes that say whether a name is
// a file and what that file is.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// A reference to a function or to a callable, for the length of one call: it
// is a parameter, never kept. Not std::function, which would bring a part of
// the C++ runtime along that the POSIX program links in.
template <typename Signature>
class FunctionRef;
template <typename Result, typename... Arguments>
class FunctionRef<Result(Arguments...)> {
public:
    using Function = Result (*)(Arguments...);
    FunctionRef(Function function)  // NOLINT(google-explicit-constructor): as std::function takes one
        : function_(function) {}
    template <typename Callable>
    FunctionRef(const Callable& callable)  // NOLINT(google-explicit-constructor)
        : callable_(&callable), call_([](const void* object, Arguments... arguments) -> Result {
              return (*static_cast<const Callable*>(object))(arguments...);
          }) {}
    Result operator()(Arguments... arguments) const {
        return function_ != nullptr ? function_(arguments...) : call_(callable_, arguments...);
    }

private:
    Function function_ = nullptr;
    const void* callable_ = nullptr;
    Result (*call_)(const void*, Arguments...) = nullptr;
};

// The file that a name stands for, as the platform finds it (a bare name
// may be looked up on a search path), or nothing when there is none.
using FindFile = FunctionRef<std::optional<std::wstring>(const std::wstring& name)>;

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

// What a file is, by its first bytes (never by its name).
enum class FileKind {
    kOther,               // a script, a shortcut, text, anything else
    kPortableExecutable,  // "MZ", and "PE\0\0" where its header says
    kElf,                 // "\x7FELF"
};

// The kind of a file whose first `size` bytes these are; a PE signature
// beyond them counts as none.
FileKind KindOfHead(const unsigned char* head, std::size_t size);

// The first bytes to read of a program file for its facts: the PE header of
// every program a linker writes starts well within them.
constexpr std::size_t kProgramHeadBytes = 4096;

// What a platform says of one program file.
struct ProgramFacts {
    FileKind kind = FileKind::kOther;
    // One of the system's own programs: in the system's folders (the
    // Windows folder; /usr/bin and the like; a package manager's), or one of
    // Wine's own wherever it lies. These include the programs that read a
    // line again: cmd, start, PowerShell, the shells, wineconsole, winedbg.
    bool system = false;
    // The file has other names (hard links): what it is cannot be told by
    // the name and folder of this one.
    bool otherNames = false;
    // The file it really is, where that is another name (a link followed).
    std::wstring realFile;
};

// What a file's first bytes say of it: its kind, and that it is one of
// Wine's own programs (every one Wine builds carries "Wine builtin DLL" at
// 0x40, and the prefix's stubs of them "Wine placeholder DLL"), which counts
// as the system's. The platform adds what it knows of the file's folder.
ProgramFacts FactsOfHead(const unsigned char* head, std::size_t size);

// How a route's platform starts a stored command, and what it says of the
// programs in it. Each probe is a reference for the length of one call.
struct LinkRouteProbe {
    enum class Start {
        kCreateProcess,  // Windows: CreateProcessW runs its program with the line
        kArgumentList,   // the program is a Windows one that a runner known to
                         // pass an argument list on (Wine, Proton) is given
        kSpawn,          // POSIX: posix_spawn, through wrappers and Wine
        kUnknown,        // a runner that may read the words again (bottles-cli)
    };
    Start start = Start::kUnknown;
    // The stored command's first program, as the start finds it, and what
    // it is.
    FindFile find;
    FunctionRef<ProgramFacts(const std::wstring& file)> facts;
    // Whether a word given to that program names a file or folder that is
    // there, as the program would open it (relative to the folder it starts
    // in).
    FunctionRef<bool(const std::wstring& word)> exists;
    // kSpawn: a program that Wine is given, by its Windows or Unix name, in
    // the prefix `prefix` (empty: the one Wine would use here): the file on
    // this system, or nothing; what it is in that prefix; and whether a word
    // given to it names a file or folder there.
    FunctionRef<std::optional<std::wstring>(const std::wstring& name, const std::wstring& prefix)> findUnderWine;
    FunctionRef<ProgramFacts(const std::wstring& file, const std::wstring& prefix)> factsUnderWine;
    FunctionRef<bool(const std::wstring& word, const std::wstring& prefix)> existsUnderWine;
};

// Whether this stored command hands the words that follow it to the game
// exactly as they are: its chain of programs is, word by word, made of
// programs known to pass their arguments on unchanged, ending in the game.
// The game is known by facts: a PE file under Windows or Wine, an ELF one
// started directly; not one of the system's programs (ProgramFacts); none
// of its own stored words names a file that is there (a program given a
// file is that file's interpreter: a script, a list, a folder); and, as a
// last guard, not named as a known interpreter. Anything else (cmd and
// batch files, start with anything but a PE file, shortcuts, PowerShell,
// script hosts, shells, env -S, a script not in the wrappers' table) may
// read a link's text as a command of its own.
// When it does not, `why` (when given) gets the first link of the chain
// that is not known to, in a few words a player can act on.
bool PassesLinkWordsOn(const std::wstring& storedCommand, const LinkRouteProbe& probe, std::wstring* why = nullptr);
// The same, given what ResolveStoredCommand found for the stored command
// (for kSpawn: for it without its leading NAME=value words) with
// `probe.find`, so that the start resolves it once.
bool PassesLinkWordsOn(const std::wstring& storedCommand, const StoredProgram& program, const LinkRouteProbe& probe,
                       std::wstring* why = nullptr);

// A text from a link that no interpreter reads anything in: ASCII letters
// and digits and . _ - + only.
bool IsSimpleLinkText(const std::wstring& text);

// The longest line that cmd.exe runs: its own limit of 8,191 characters,
// less the two quotes that Windows puts around a batch file's line for it.
// A line for a route not known to pass words on is held to it: cmd may be
// at its end, and would fail only after the start has been reported.
constexpr std::size_t kCmdMaxLineLength = 8189;

// The length, in UTF-16 units, of the Windows line that starts this stored
// command with these arguments after it (each quoted by Windows' rules),
// counted with the two quotes that the start may add around the program
// (QuotesMayBeAdded). Nothing is joined.
std::size_t GameLineLength(const std::wstring& storedCommand, const std::vector<std::wstring>& arguments);

// Raises 5 unless the route passes the link's words on unchanged, or every
// one of the link's texts is simple and the line (GameLineLength) fits
// cmd's limit.
void RequireSafeForRoute(bool passesOn, const std::vector<std::wstring>& linkTexts, const std::wstring& storedCommand,
                         const std::vector<std::wstring>& arguments);

// NAME=value words at the start of a stored command, as a shell reads
// them (a quoted part's quotes removed); `rest` gets the command after
// them. Used by the POSIX start, where a stored command is read as a shell
// would read its environment words.
std::vector<std::pair<std::wstring, std::wstring>> LeadingEnvironment(const std::wstring& storedCommand,
                                                                      std::wstring& rest);

}  // namespace platform
