#include "platform/StoredCommand.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <string_view>
#include <vector>

#include "platform/PlatformMessages.h"
#include "platform/RuntimeError.h"
#include "platform/Text.h"
#include "platform/WindowsCommandLine.h"

namespace platform {

namespace {

std::size_t FilePartStart(const std::wstring& name) {
    const std::size_t separator = name.find_last_of(L"\\/:");
    return separator == std::wstring::npos ? 0 : separator + 1;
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

FileKind KindOfHead(const unsigned char* head, std::size_t size) {
    if (size >= 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') return FileKind::kElf;
    if (size < 0x40 || head[0] != 'M' || head[1] != 'Z') return FileKind::kOther;
    const std::size_t at = static_cast<std::size_t>(head[0x3C]) | static_cast<std::size_t>(head[0x3D]) << 8 |
                           static_cast<std::size_t>(head[0x3E]) << 16 | static_cast<std::size_t>(head[0x3F]) << 24;
    if (at < 0x40 || at > size - 4) return FileKind::kOther;
    return head[at] == 'P' && head[at + 1] == 'E' && head[at + 2] == 0 && head[at + 3] == 0
               ? FileKind::kPortableExecutable
               : FileKind::kOther;
}

ProgramFacts FactsOfHead(const unsigned char* head, std::size_t size) {
    using namespace std::literals;
    ProgramFacts facts;
    facts.kind = KindOfHead(head, size);
    if (size < 2 || head[0] != 'M' || head[1] != 'Z') return facts;
    // Where winebuild writes it, in the part of the header a DOS stub has.
    for (const std::string_view marker : {"Wine builtin DLL"sv, "Wine placeholder DLL"sv}) {
        if (size >= 0x40 + marker.size() &&
            marker.compare(0, marker.size(), reinterpret_cast<const char*>(head) + 0x40, marker.size()) == 0)
            facts.system = true;
    }
    return facts;
}

bool IsSimpleLinkText(const std::wstring& text) {
    for (const wchar_t c : text) {
        const bool simple = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
                            c == L'.' || c == L'_' || c == L'-' || c == L'+';
        if (!simple) return false;
    }
    return true;
}

std::size_t GameLineLength(const std::wstring& storedCommand, const std::vector<std::wstring>& arguments) {
    std::size_t length = Utf16Length(storedCommand) + (QuotesMayBeAdded(storedCommand) ? 2 : 0);
    for (const std::wstring& argument : arguments) length += 1 + Utf16Length(QuoteArgument(argument));
    return length;
}

void RequireSafeForRoute(bool passesOn, const std::vector<std::wstring>& linkTexts, const std::wstring& storedCommand,
                         const std::vector<std::wstring>& arguments) {
    if (passesOn) return;
    for (const std::wstring& text : linkTexts) {
        if (!IsSimpleLinkText(text)) RaiseError(messages::kLinkTextNotSimple);
    }
    if (GameLineLength(storedCommand, arguments) > kCmdMaxLineLength) RaiseError(messages::kLineTooLong);
}

namespace {

bool IsNameCharacter(wchar_t c, bool first) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_' || (!first && c >= L'0' && c <= L'9');
}

// The position of the "=" of a NAME=value word, or npos.
std::size_t AssignmentAt(const std::wstring& word) {
    const std::size_t equals = word.find(L'=');
    if (equals == 0 || equals == std::wstring::npos) return std::wstring::npos;
    for (std::size_t i = 0; i < equals; ++i) {
        if (!IsNameCharacter(word[i], i == 0)) return std::wstring::npos;
    }
    return equals;
}

// A program's name as the tables know it: its file part in lower case,
// without its extension (letters after the last dot: ".exe", ".com").
std::wstring TableName(const std::wstring& name) {
    std::wstring base = AsciiLower(name.substr(FilePartStart(name)));
    const std::size_t dot = base.find_last_of(L'.');
    if (dot != std::wstring::npos && dot + 1 < base.size() &&
        base.find_first_not_of(L"abcdefghijklmnopqrstuvwxyz", dot + 1) == std::wstring::npos)
        base.resize(dot);
    return base;
}

// Programs that take their arguments as a program or a script of their own,
// wherever they are installed: they are never the game.
constexpr std::wstring_view kInterpreters[] = {
    L"sh",
    L"bash",
    L"dash",
    L"zsh",
    L"ksh",
    L"mksh",
    L"ash",
    L"fish",
    L"csh",
    L"tcsh",
    L"busybox",
    L"python",
    L"pythonw",
    L"py",
    L"pyw",
    L"pypy",
    L"perl",
    L"ruby",
    L"node",
    L"nodejs",
    L"deno",
    L"bun",
    L"php",
    L"lua",
    L"luajit",
    L"tclsh",
    L"wish",
    L"java",
    L"javaw",
    L"pwsh",
    L"powershell",
    L"wsl",
    L"wslhost",
    L"bash-wsl",
    L"cmd",
    L"command",
    L"wscript",
    L"cscript",
    L"mshta",
    L"rundll",
    L"start",
    L"explorer",
    L"conhost",
    L"wt",
    L"xterm",
    L"env",
    L"sudo",
    L"su",
    L"pkexec",
    L"flatpak",
    L"snap",
    L"steam",
    L"lutris",
    L"bottles-cli",
    L"git-bash",
    L"mintty",
    L"autohotkey",
    L"autoit",
    L"hh",
    // Under the names their distributions ship them.
    L"autohotkeyu64",
    L"autohotkeyu32",
    L"autohotkeya32",
    L"wperl",
    L"rubyw",
    L"gawk",
    L"mawk",
    L"nawk",
    L"awk",
    L"nu",
    L"elvish",
    L"xonsh",
    L"racket",
    L"guile",
    L"julia",
    L"rscript",
    L"npx",
    L"jruby",
    L"jython",
    L"r",
    L"toybox",
    L"qjs",
    L"sed",
    L"xargs",
    L"proton",
    L"umu",
};

// Whether a name is one of those.
bool IsKnownInterpreter(const std::wstring& name) {
    // A name counts with anything after it that is not a letter: a version
    // or a build's mark (python3.13t, python3-dbg, tclsh86t, php-win,
    // AutoIt3_x64, busybox64u, pwsh-preview).
    if (name.empty()) return false;
    const std::wstring table = TableName(name);
    for (const std::wstring_view entry : kInterpreters) {
        // The first letter first: a start asks this of every name it meets.
        if (table.empty() || table[0] != entry[0] || table.compare(0, entry.size(), entry) != 0) continue;
        if (table.size() == entry.size()) return true;
        // A one-letter name only as it stands (R, not R-Type).
        if (entry.size() == 1) continue;
        const wchar_t next = table[entry.size()];
        if (!((next >= L'a' && next <= L'z') || (next >= L'A' && next <= L'Z'))) return true;
    }
    return false;
}

// Where a verdict of "not known to pass words on" says why, for the checks:
// the first reason given is kept.
class Reason {
public:
    explicit Reason(std::wstring* out) : out_(out) {}
    bool No(const std::wstring& why) const {
        if (out_ != nullptr && out_->empty()) *out_ = why;
        return false;
    }

private:
    std::wstring* out_;
};

bool IsDriveLetter(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

bool IsRelative(const std::wstring& path) {
    return !path.empty() && path[0] != L'/' && path[0] != L'\\' && !(path.size() >= 2 && path[1] == L':');
}

// The paths a stored word may stand for, as programs read their words: the
// word; what follows any of = : , + @ in it (an option's value, however the
// program separates it: --file=x, -javaagent:x, /script:x, -x,y, +x, @list,
// name=x); what follows a short option's letter (-fjoin.awk); a file: URL's
// path. Each without a \\?\ or \\.\ device prefix.
std::vector<std::wstring> PathsIn(const std::wstring& word) {
    std::vector<std::wstring> paths = {word};
    for (std::size_t at = word.find_first_of(L"=:,+@"); at != std::wstring::npos;
         at = word.find_first_of(L"=:,+@", at + 1)) {
        if (at + 1 < word.size()) paths.push_back(word.substr(at + 1));
    }
    if (word.size() > 2 && word[0] == L'-' && word[1] != L'-') paths.push_back(word.substr(2));
    if (AsciiLower(word.substr(0, 5)) == L"file:") {
        std::wstring path = word.substr(5);
        while (path.size() > 1 && path[0] == L'/' && path[1] == L'/') path.erase(0, 1);
        // file://localhost/x names /x
        if (AsciiLower(path.substr(0, 10)) == L"/localhost" && (path.size() == 10 || path[10] == L'/'))
            path.erase(0, 10);
        // file:///C:/x names C:/x
        if (path.size() > 2 && path[0] == L'/' && IsDriveLetter(path[1]) && path[2] == L':') path.erase(0, 1);
        try {
            paths.push_back(PercentDecode(path));
        } catch (const RuntimeError&) {
            paths.push_back(path);
        }
    }
    for (std::wstring& path : paths) {
        for (const wchar_t* device : {L"\\\\?\\", L"\\\\.\\", L"\\??\\"}) {
            if (path.rfind(device, 0) == 0) path.erase(0, std::wstring_view(device).size());
        }
    }
    return paths;
}

// A Windows path whose names cannot all be read as written: one relative to
// a drive's own current folder (C:join.tpl), or with a short name (PROG~1).
bool IsUncertainWindowsPath(const std::wstring& path) {
    if (path.size() < 2 || !IsDriveLetter(path[0]) || path[1] != L':') return false;
    return path.size() == 2 || (path[2] != L'\\' && path[2] != L'/') || path.find(L'~') != std::wstring::npos;
}

// The first of a program's own stored words that names a file or folder
// that is there: then the program is that file's reader (a script's
// interpreter, a list's runner), never the game. A relative name counts
// from the folder the program starts in and from its own folder, and from
// `folder` when a runner names one to start it in.
std::optional<std::wstring> FileNamed(const std::vector<std::wstring>& words, std::size_t from,
                                      const std::wstring& program, const std::wstring& folder,
                                      FunctionRef<bool(const std::wstring&)> exists) {
    const std::size_t part = program.find_last_of(L"\\/");
    const std::wstring own = part == std::wstring::npos ? std::wstring() : program.substr(0, part + 1);
    for (std::size_t i = from; i < words.size(); ++i) {
        if (words[i].empty()) continue;
        for (const std::wstring& path : PathsIn(words[i])) {
            if (path.empty()) continue;
            if (exists(path) || IsUncertainWindowsPath(path)) return path;
            if (!IsRelative(path)) continue;
            if (!own.empty() && exists(own + path)) return path;
            if (!folder.empty() &&
                exists(folder + (folder.back() == L'\\' || folder.back() == L'/' ? L"" : L"\\") + path))
                return path;
        }
    }
    return std::nullopt;
}

// The game: a program of the kind the route starts directly that nothing
// says is the system's, given no file of its own, and not a known
// interpreter by name.
bool IsGame(const std::wstring& written, const std::wstring& file, const ProgramFacts& facts, FileKind kind,
            const std::vector<std::wstring>& words, std::size_t from, FunctionRef<bool(const std::wstring&)> exists,
            const Reason& reason, const std::wstring& startFolder = std::wstring()) {
    if (facts.kind != kind) {
        return reason.No(messages::NotAProgramOfItsKind(file, kind == FileKind::kPortableExecutable));
    }
    if (facts.system) {
        return reason.No(messages::OneOfTheSystems(file));
    }
    if (facts.otherNames) {
        return reason.No(messages::HasOtherNames(file));
    }
    if (IsKnownInterpreter(written) || IsKnownInterpreter(file) || IsKnownInterpreter(facts.realFile)) {
        return reason.No(messages::IsAnInterpreter(file));
    }
    if (const std::optional<std::wstring> named = FileNamed(words, from, file, startFolder, exists)) {
        return reason.No(messages::IsGivenAFile(file, *named));
    }
    // A launcher as Python's packaging writes them (a Windows program): it
    // runs the script of its own name beside it (<name>-script.py), words
    // and all.
    if (kind != FileKind::kPortableExecutable) return true;
    const std::size_t part = file.find_last_of(L"\\/") + 1, dot = file.find_last_of(L'.');
    const std::wstring stem = file.substr(0, dot != std::wstring::npos && dot > part ? dot : file.size());
    for (const wchar_t* script : {L"-script.py", L"-script.pyw"}) {
        if (exists(stem + script)) {
            return reason.No(messages::RunsAScriptBeside(file, stem + script));
        }
    }
    return true;
}

// The words after a program, split as the start splits them.
std::vector<std::wstring> WordsOf(const std::wstring& tail) {
    std::vector<std::wstring> words = SplitCommandLine(L"x " + tail);
    words.erase(words.begin());
    return words;
}

bool IsWine(const std::wstring& name) {
    const std::wstring base = AsciiLower(name.substr(FilePartStart(name)));
    return base == L"wine" || base == L"wine64";
}

// Whether the word at `at` is one of `options`, and then steps past it.
bool TakeOption(const std::vector<std::wstring>& words, std::size_t& at,
                std::initializer_list<const wchar_t*> options) {
    if (at >= words.size()) return false;
    for (const wchar_t* option : options) {
        if (words[at] == option) {
            ++at;
            return true;
        }
    }
    return false;
}

bool IsNumber(const std::wstring& text) {
    return !text.empty() && text.find_first_not_of(L"0123456789") == std::wstring::npos;
}

// What the chain's programs inherit from the words before them: the Wine
// prefix named, and whether PATH was set (each wrapper looks its next
// program up on the PATH it was given, not on ours).
struct ChainState {
    std::wstring prefix;
    bool pathSet = false;
};

// Each wrapper's options, stepped over from `at`; false for an option it
// does not list. Each of these wrappers execs the program after its
// options with its arguments as they are.
using SkipOptions = bool (*)(const std::vector<std::wstring>& words, std::size_t& at, ChainState& state);

bool NoOptions(const std::vector<std::wstring>&, std::size_t&, ChainState&) {
    return true;
}

bool MangohudOptions(const std::vector<std::wstring>& words, std::size_t& at, ChainState&) {
    TakeOption(words, at, {L"--dlsym"});
    return true;
}

// NAME=value words only: -S and --split-string would split a text into
// words of their own.
bool EnvOptions(const std::vector<std::wstring>& words, std::size_t& at, ChainState& state) {
    for (; at < words.size(); ++at) {
        const std::size_t equals = AssignmentAt(words[at]);
        if (equals == std::wstring::npos) break;
        if (words[at].compare(0, equals, L"WINEPREFIX") == 0) state.prefix = words[at].substr(equals + 1);
        if (words[at].compare(0, equals, L"PATH") == 0) state.pathSet = true;
    }
    TakeOption(words, at, {L"--"});
    return true;
}

bool NiceOptions(const std::vector<std::wstring>& words, std::size_t& at, ChainState&) {
    if (TakeOption(words, at, {L"-n", L"--adjustment"})) {
        if (at >= words.size()) return false;
        ++at;
    } else if (at < words.size() && ((words[at].size() > 1 && words[at][0] == L'-' &&
                                      IsNumber(words[at].substr(words[at][1] == L'n' ? 2 : 1))) ||
                                     words[at].rfind(L"--adjustment=", 0) == 0)) {
        ++at;
    }
    TakeOption(words, at, {L"--"});
    return true;
}

bool TasksetOptions(const std::vector<std::wstring>& words, std::size_t& at, ChainState&) {
    while (TakeOption(words, at, {L"-a", L"--all-tasks", L"-c", L"--cpu-list", L"-ac", L"-ca"})) {
    }
    if (at >= words.size() || words[at].empty() || words[at][0] == L'-') return false;
    ++at;  // the mask or list
    return true;
}

bool IoniceOptions(const std::vector<std::wstring>& words, std::size_t& at, ChainState&) {
    for (;;) {
        if (TakeOption(words, at, {L"-t", L"--ignore"})) continue;
        if (TakeOption(words, at, {L"-c", L"-n", L"--class", L"--classdata"})) {
            if (at >= words.size()) return false;
            ++at;
            continue;
        }
        if (at < words.size() && words[at].size() > 2 && words[at][0] == L'-' &&
            (words[at][1] == L'c' || words[at][1] == L'n') && IsNumber(words[at].substr(2))) {
            ++at;
            continue;
        }
        break;
    }
    TakeOption(words, at, {L"--"});
    return true;
}

// The wrappers known to hand the program after them its arguments as they
// are: a new one is a row here (with its options).
struct Wrapper {
    const wchar_t* name;
    SkipOptions skipOptions;
};
constexpr Wrapper kWrappers[] = {
    {L"gamemoderun", NoOptions},    {L"prime-run", NoOptions},  {L"obs-gamecapture", NoOptions},
    {L"mangohud", MangohudOptions}, {L"env", EnvOptions},       {L"nice", NiceOptions},
    {L"taskset", TasksetOptions},   {L"ionice", IoniceOptions},
};

const Wrapper* TableWrapper(const std::wstring& wrapper) {
    const std::wstring name = AsciiLower(wrapper.substr(FilePartStart(wrapper)));
    for (const Wrapper& known : kWrappers) {
        if (name == known.name) return &known;
    }
    return nullptr;
}

// The game under Wine, its own words from `from` on.
bool IsGameUnderWine(const std::wstring& name, const std::vector<std::wstring>& words, std::size_t from,
                     const std::wstring& prefix, const LinkRouteProbe& probe, const Reason& reason,
                     const std::wstring& startFolder = std::wstring()) {
    const std::optional<std::wstring> file = probe.findUnderWine(name, prefix);
    if (!file) return reason.No(messages::NotThereForWine(name));
    const auto exists = [&](const std::wstring& word) { return probe.existsUnderWine(word, prefix); };
    return IsGame(name, *file, probe.factsUnderWine(*file, prefix), FileKind::kPortableExecutable, words, from, exists,
                  reason, startFolder);
}

// What Wine is given: the game, or Wine's start with /unix and the game, or
// its explorer's virtual desktop with the game. Each of these builds the
// game's line from an argument list by Windows' rules.
bool WineStartsTheGame(const std::vector<std::wstring>& words, std::size_t at, const std::wstring& prefix,
                       const LinkRouteProbe& probe, const Reason& reason) {
    if (at >= words.size()) return reason.No(messages::kWineGivenNoProgram);
    const std::wstring program = words[at++];
    const std::wstring name = TableName(program);
    if (name == L"start") {
        const std::wstring only = messages::kWineStartGivenMore;
        std::wstring folder;  // /d: the folder it starts the program in
        for (; at < words.size(); ++at) {
            const std::wstring option = AsciiLower(words[at]);
            if (option == L"/unix") {
                if (at + 1 >= words.size() || words[at + 1].empty() || words[at + 1][0] != L'/') return reason.No(only);
                return IsGameUnderWine(words[at + 1], words, at + 2, prefix, probe, reason, folder);
            }
            static const wchar_t* const kFlags[] = {
                L"/b",           L"/min",         L"/max",      L"/low",    L"/normal", L"/high", L"/realtime",
                L"/abovenormal", L"/belownormal", L"/separate", L"/shared", L"/w",      L"/wait"};
            bool flag = false;
            for (const wchar_t* known : kFlags) flag = flag || option == known;
            if (flag) continue;
            if (option == L"/d" && at + 1 < words.size()) {
                folder = words[++at];
                continue;
            }
            if (option.size() > 2 && option.compare(0, 2, L"/d") == 0) {
                folder = words[at].substr(2);
                continue;
            }
            return reason.No(only);
        }
        return reason.No(only);
    }
    if (name == L"explorer") {
        if (at + 1 >= words.size() || AsciiLower(words[at]).rfind(L"/desktop=", 0) != 0)
            return reason.No(messages::kWineExplorerGivenMore);
        return IsGameUnderWine(words[at + 1], words, at + 2, prefix, probe, reason);
    }
    return IsGameUnderWine(program, words, at, prefix, probe, reason);
}

}  // namespace

std::vector<std::pair<std::wstring, std::wstring>> LeadingEnvironment(const std::wstring& storedCommand,
                                                                      std::wstring& rest) {
    std::vector<std::pair<std::wstring, std::wstring>> pairs;
    std::size_t at = 0;
    for (;;) {
        while (at < storedCommand.size() && IsBlank(storedCommand[at])) ++at;
        // One word, a quoted part's quotes removed.
        std::wstring word;
        std::size_t end = at;
        bool quoted = false;
        for (; end < storedCommand.size() && (quoted || !IsBlank(storedCommand[end])); ++end) {
            if (storedCommand[end] == L'"') {
                quoted = !quoted;
                continue;
            }
            word += storedCommand[end];
        }
        const std::size_t equals = AssignmentAt(word);
        // A word with a quote before its "=" is a program's name, not a
        // variable; so is the last word.
        if (equals == std::wstring::npos || storedCommand.find(L'"', at) < at + equals || end == storedCommand.size())
            break;
        pairs.emplace_back(word.substr(0, equals), word.substr(equals + 1));
        at = end;
    }
    rest = pairs.empty() ? storedCommand : storedCommand.substr(at);
    return pairs;
}

bool PassesLinkWordsOn(const std::wstring& storedCommand, const LinkRouteProbe& probe, std::wstring* why) {
    std::wstring command = storedCommand;
    if (probe.start == LinkRouteProbe::Start::kSpawn) LeadingEnvironment(storedCommand, command);
    return PassesLinkWordsOn(storedCommand, ResolveStoredCommand(command, probe.find), probe, why);
}

bool PassesLinkWordsOn(const std::wstring& storedCommand, const StoredProgram& first, const LinkRouteProbe& probe,
                       std::wstring* why) {
    const Reason reason(why);
    if (!first.Found()) return reason.No(messages::NotThere(first.written));
    switch (probe.start) {
        case LinkRouteProbe::Start::kUnknown: return reason.No(messages::kRunnerMayReadAgain);
        case LinkRouteProbe::Start::kCreateProcess:
        case LinkRouteProbe::Start::kArgumentList:
            return IsGame(first.written, first.file, probe.facts(first.file), FileKind::kPortableExecutable,
                          WordsOf(first.arguments), 0, probe.exists, reason);
        case LinkRouteProbe::Start::kSpawn: break;
    }
    std::wstring command;
    ChainState state;
    for (const auto& [name, value] : LeadingEnvironment(storedCommand, command)) {
        if (name == L"WINEPREFIX") state.prefix = value;
        if (name == L"PATH") state.pathSet = true;
    }
    const std::vector<std::wstring> words = WordsOf(first.arguments);
    std::wstring written = first.written, file = first.file;
    std::size_t at = 0;
    // Each wrapper hands the rest on to the next program, which it finds on
    // PATH; a chain longer than this is no one's.
    for (int depth = 0; depth < 16; ++depth) {
        // Wine and the wrappers are known by their names only where the
        // system, a package manager or a Wine build put them: a script of
        // the same name elsewhere may do anything with its words.
        const Wrapper* const wrapper = TableWrapper(written);
        const bool named = IsWine(written) || wrapper != nullptr;
        if (named && !probe.facts(file).system) {
            return reason.No(messages::NamedLikeButNotOwn(file, IsWine(written)));
        }
        if (IsWine(written)) return WineStartsTheGame(words, at, state.prefix, probe, reason);
        if (wrapper == nullptr) {
            return IsGame(written, file, probe.facts(file), FileKind::kElf, words, at, probe.exists, reason);
        }
        // An option the table does not list is never a program's name.
        if (!wrapper->skipOptions(words, at, state) || at >= words.size() || words[at].empty() ||
            words[at][0] == L'-') {
            return reason.No(messages::GivenAnUnknownOption(written));
        }
        written = words[at++];
        // A bare name on a PATH the command sets: which file that is, is not
        // known here.
        if (state.pathSet && written.find_first_of(L"/\\") == std::wstring::npos) {
            return reason.No(messages::FoundOnAPathItSets(written));
        }
        const std::optional<std::wstring> next = probe.find(written);
        if (!next || next->empty()) return reason.No(messages::NotThere(written));
        file = *next;
    }
    return reason.No(messages::kChainTooLong);
}

}  // namespace platform
