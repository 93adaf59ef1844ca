#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "GameLineProperty.h"
#include "LinkGenerator.h"
#include "fake/FakePlatform.h"
#include "mdlLauncher.h"
#include "platform/Platform.h"
#include "platform/StoredCommand.h"
#include "platform/Text.h"
#include "platform/Utf8.h"
#include "platform/WindowsCommandLine.h"

namespace {

using Args = std::vector<std::wstring>;
using platform::QuoteArgument;
using platform::SplitCommandLine;

TEST(WindowsArgv, SplitsTheDocumentedExamplesAsWindowsDoes) {
    struct Case {
        const wchar_t* line;
        Args args;  // after the program's name
    };
    const Case cases[] = {
        {LR"("a b c" d e)", {L"a b c", L"d", L"e"}},
        {LR"("ab\"c" "\\" d)", {LR"(ab"c)", LR"(\)", L"d"}},
        {LR"(a\\\b d"e f"g h)", {LR"(a\\\b)", L"de fg", L"h"}},
        {LR"(a\\\"b c d)", {LR"(a\"b)", L"c", L"d"}},
        {LR"(a\\\\"b c" d e)", {LR"(a\\b c)", L"d", L"e"}},
        // Here the C runtime since 2008 keeps quoting; CommandLineToArgvW ends it.
        {LR"(a"b"" c d)", {LR"(ab")", L"c", L"d"}},
        {L"  a\t\tb  ", {L"a", L"b"}},
        {LR"("" x)", {L"", L"x"}},
        {LR"(a""""b)", {LR"(a"b)"}},
        {LR"(a""b c)", {L"ab", L"c"}},
        {LR"("a""b" c)", {LR"(a"b c)"}},
    };
    for (const Case& c : cases) {
        Args expected = c.args;
        expected.insert(expected.begin(), L"prog");
        EXPECT_EQ(SplitCommandLine(std::wstring(L"prog ") + c.line), expected) << c.line;
    }
}

TEST(WindowsArgv, TheProgramsNameOnlyGroupsQuotes) {
    const struct {
        const wchar_t* line;
        Args args;
    } cases[] = {
        {LR"("C:\Program Files\vo4.exe" -x)", {LR"(C:\Program Files\vo4.exe)", L"-x"}},
        {LR"(C:\Program Files\vo4.exe -x)", {LR"(C:\Program)", LR"(Files\vo4.exe)", L"-x"}},
        {LR"(C:\dir\ -x)", {LR"(C:\dir\)", L"-x"}},
        {LR"("a b"c d)", {L"a b", L"c", L"d"}},
        {L" -connect", {L"", L"-connect"}},
        {L"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

TEST(WindowsArgv, QuotesOnlyWhatNeedsIt) {
    const struct {
        const wchar_t* argument;
        const wchar_t* quoted;
    } cases[] = {
        {L"play.example.net:2302", L"play.example.net:2302"},
        {LR"(-password=a\b\\c)", LR"(-password=a\b\\c)"},
        {L"", LR"("")"},
        {L"a b", LR"("a b")"},
        {L"a\tb", L"\"a\tb\""},
        {L"a\vb", L"\"a\vb\""},
        {LR"(a"b)", LR"("a\"b")"},
        {LR"(a\"b)", LR"("a\\\"b")"},
        {LR"(a b\)", LR"("a b\\")"},
        {LR"(a b\\)", LR"("a b\\\\")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuoteArgument(c.argument), c.quoted) << c.argument;
        EXPECT_EQ(SplitCommandLine(std::wstring(L"p ") + QuoteArgument(c.argument)), (Args{L"p", c.argument}));
    }
}

// What a platform would say of each file: a table standing for a Windows
// machine, a Linux one and one Wine prefix on it.
class TableProbe {
public:
    struct File {
        platform::FileKind kind;
        bool system;
    };
    std::map<std::wstring, File> files;  // by full name; a Wine prefix's by "prefix|C:\..."

    std::optional<std::wstring> Find(const std::wstring& name) const {
        if (files.count(name) != 0) return name;
        for (const wchar_t* folder : {L"/usr/bin/", L"/bin/", LR"(C:\windows\system32\)"}) {
            if (files.count(folder + name) != 0) return folder + name;
        }
        return std::nullopt;
    }
    platform::ProgramFacts Facts(const std::wstring& file) const {
        const auto found = files.find(file);
        platform::ProgramFacts facts;
        if (found != files.end()) facts.kind = found->second.kind, facts.system = found->second.system;
        return facts;
    }
    std::optional<std::wstring> FindUnderWine(const std::wstring& name, const std::wstring& prefix) const {
        if (!name.empty() && name[0] == L'/') return Find(name);
        const std::wstring key = (prefix.empty() ? L"/home/me/.wine" : prefix) + L"|" + name;
        if (files.count(key) != 0) return key;
        if (files.count(key + L".exe") != 0) return key + L".exe";
        return std::nullopt;
    }
    bool Exists(const std::wstring& word) const { return files.count(word) != 0; }
    bool ExistsUnderWine(const std::wstring& word, const std::wstring& prefix) const {
        return Exists(word) || Exists((prefix.empty() ? L"/home/me/.wine" : prefix) + L"|" + word);
    }
};

TEST(LinkRoute, OnlyChainsOfProgramsThatPassWordsOnReachTheGameWithAnyText) {
    using platform::FileKind;
    constexpr FileKind kPe = FileKind::kPortableExecutable, kElf = FileKind::kElf, kOther = FileKind::kOther;
    TableProbe table;
    table.files = {
        // Windows, or a prefix as Wine sees it.
        {LR"(C:\Games\VO4\vo4.exe)", {kPe, false}},
        {LR"(C:\Games\VO4 1.24\vo4.exe)", {kPe, false}},
        {LR"(C:\Games\VO4\run.bat)", {kOther, false}},
        {LR"(C:\Games\VO4\VO4.PIF)", {kOther, false}},
        {LR"(C:\Users\Public\Desktop\VO4 bat.lnk)", {kOther, false}},
        {LR"(C:\Users\Public\Desktop\VO4.url)", {kOther, false}},
        {LR"(C:\windows\system32\cmd.exe)", {kPe, true}},
        {LR"(C:\windows\system32\start.exe)", {kPe, true}},
        {LR"(C:\windows\command\start.exe)", {kPe, true}},
        {LR"(C:\windows\system32\WindowsPowerShell\v1.0\powershell.exe)", {kPe, true}},
        {LR"(C:\windows\system32\wscript.exe)", {kPe, true}},
        {LR"(C:\Program Files\PowerShell\7\pwsh.exe)", {kPe, false}},
        {LR"(C:\Program Files\Git\bin\bash.exe)", {kPe, false}},
        {LR"(C:\Python311\python.exe)", {kPe, false}},
        // Linux.
        {L"/usr/bin/wine", {kOther, true}},  // Debian's is a shell script
        {L"/usr/bin/wine64", {kElf, true}},
        {L"/usr/bin/env", {kElf, true}},
        {L"/usr/bin/gamemoderun", {kOther, true}},
        {L"/usr/bin/mangohud", {kOther, true}},
        {L"/usr/bin/prime-run", {kOther, true}},
        {L"/usr/bin/obs-gamecapture", {kOther, true}},
        {L"/usr/bin/nice", {kElf, true}},
        {L"/usr/bin/taskset", {kElf, true}},
        {L"/usr/bin/ionice", {kElf, true}},
        {L"/usr/bin/bottles-cli", {kOther, true}},
        {L"/usr/bin/xterm", {kElf, true}},
        {L"/bin/sh", {kElf, true}},
        {L"/bin/bash", {kElf, true}},
        {L"/usr/bin/python3", {kElf, true}},
        {L"/usr/lib/wine/i386-windows/cmd.exe", {kPe, true}},
        {L"/opt/vo4/vo4", {kElf, false}},
        {L"/opt/py/bin/python3.12", {kElf, false}},
        {L"/home/me/bin/run-vo4.sh", {kOther, false}},
        {L"/home/me/Games/vo4.exe", {kPe, false}},
        {L"/home/me/Games/VO4 bat.lnk", {kOther, false}},
        {L"/home/me/.local/share/lutris/runners/wine/lutris-8/bin/wine", {kElf, true}},  // a Wine build's
        {L"/home/me/bin/wine", {kOther, false}},         // a script of the player's of that name
        {L"/home/me/bin/gamemoderun", {kOther, false}},  // the same
        // Interpreters under the names their distributions ship, and the
        // files they are given.
        {LR"(C:\Program Files\AutoHotkey\AutoHotkeyU64.exe)", {kPe, false}},
        {LR"(C:\Strawberry\perl\bin\wperl.exe)", {kPe, false}},
        {LR"(C:\Ruby32\bin\rubyw.exe)", {kPe, false}},
        {LR"(C:\Tools\runner.exe)", {kPe, false}},
        {LR"(C:\Games\VO4\join.ahk)", {kOther, false}},
        {LR"(C:\Games\VO4\join.pl)", {kOther, false}},
        {LR"(C:\Games\VO4\join.txt)", {kOther, false}},
        {LR"(C:\Games\VO4)", {kOther, false}},                                             // a folder
        {LR"(Z:\usr\lib\i386-linux-gnu\wine\i386-windows\wineconsole.exe)", {kPe, true}},  // by its header
        {L"/home/me/.linuxbrew/bin/gawk", {kElf, false}},
        {L"/home/me/.cargo/bin/nu", {kElf, false}},
        {L"/opt/perl/bin/perl5.36", {kElf, false}},
        {L"/opt/tools/run", {kElf, false}},
        {L"/home/me/join.awk", {kOther, false}},
        {L"/home/me/join.nu", {kOther, false}},
        {LR"(/home/me/.wine|C:\Tools\runner.exe)", {kPe, false}},
        {LR"(/home/me/.wine|C:\Tools\join.tpl)", {kOther, false}},
        {L"C:/Games/VO4/join.txt", {kOther, false}},  // as a file: URL names it
        {LR"(C:\Tools\tool.cfg)", {kOther, false}},   // beside the program
        // A launcher as Python's packaging writes them, its script beside it.
        {LR"(C:\Tools\vo4join.exe)", {kPe, false}},
        {LR"(C:\Tools\vo4join-script.py)", {kOther, false}},
        // Interpreters under the names their builds carry.
        {L"/opt/x/bin/python3.13t", {kElf, false}},
        {L"/opt/x/bin/python3-dbg", {kElf, false}},
        {L"/opt/x/bin/tclsh86t", {kElf, false}},
        {L"/opt/x/bin/php-win", {kElf, false}},
        {L"/opt/x/bin/AutoIt3_x64", {kElf, false}},
        {L"/opt/x/bin/busybox64u", {kElf, false}},
        {L"/opt/x/bin/jruby", {kElf, false}},
        {L"/opt/x/bin/R", {kElf, false}},
        {L"/opt/x/bin/pwsh-preview", {kElf, false}},
        {L"/opt/x/bin/toybox", {kElf, false}},
        {L"/opt/x/bin/umu-run", {kElf, false}},
        {L"/opt/x/bin/nuke", {kElf, false}},    // a name that only begins like one
        {L"/opt/x/bin/R-Type", {kElf, false}},  // and one a one-letter name begins
        {LR"(/home/me/.wine|C:\Games\VO4\join.ahk)", {kOther, false}},
        // The default prefix, and one named in the command.
        {LR"(/home/me/.wine|C:\Games\VO4\vo4.exe)", {kPe, false}},
        {LR"(/home/me/.wine|C:\Games\VO4\run.bat)", {kOther, false}},
        {LR"(/home/me/.wine|C:\users\Public\Desktop\VO4 bat.lnk)", {kOther, false}},
        {LR"(/home/me/.wine|C:\windows\command\start.exe)", {kPe, true}},
        {LR"(/home/me/.wine|C:\windows\system32\cmd.exe)", {kPe, true}},
        {LR"(/pfx|C:\Games\VO4\vo4.exe)", {kPe, false}},
        {LR"(/pfx|C:\windows\command\start.exe)", {kPe, true}},
    };
    const auto find = [&](const std::wstring& name) { return table.Find(name); };
    const auto facts = [&](const std::wstring& file) { return table.Facts(file); };
    const auto findUnderWine = [&](const std::wstring& name, const std::wstring& prefix) {
        return table.FindUnderWine(name, prefix);
    };
    const auto factsUnderWine = [&](const std::wstring& file, const std::wstring&) { return table.Facts(file); };
    const auto exists = [&](const std::wstring& word) { return table.Exists(word); };
    const auto existsUnderWine = [&](const std::wstring& word, const std::wstring& prefix) {
        return table.ExistsUnderWine(word, prefix);
    };
    using Start = platform::LinkRouteProbe::Start;
    const struct {
        Start start;
        const wchar_t* stored;
        bool passesOn;
    } cases[] = {
        // Windows: CreateProcessW runs the program itself.
        {Start::kCreateProcess, LR"(C:\Games\VO4\vo4.exe)", true},
        {Start::kCreateProcess, LR"(C:\Games\VO4 1.24\vo4.exe)", true},
        {Start::kCreateProcess, LR"("C:\Games\VO4\vo4.exe" -windowed)", true},
        {Start::kCreateProcess, LR"(C:\Games\VO4\vo4)", true},
        {Start::kCreateProcess, LR"(C:\Games\VO4\run.bat)", false},
        {Start::kCreateProcess, LR"(C:\Games\VO4\run)", false},  // no .exe: the batch file as it stands
        {Start::kCreateProcess, LR"("C:\Users\Public\Desktop\VO4 bat.lnk")", false},
        {Start::kCreateProcess, LR"(C:\Users\Public\Desktop\VO4.url)", false},
        {Start::kCreateProcess, LR"(C:\Games\VO4\VO4.PIF)", false},
        {Start::kCreateProcess, LR"(C:\windows\command\start.exe "C:\Users\Public\Desktop\VO4 bat.lnk")", false},
        {Start::kCreateProcess, LR"(start.exe /wait C:\Games\VO4\run)", false},
        {Start::kCreateProcess, LR"(cmd.exe /c C:\Games\VO4\vo4.exe)", false},
        {Start::kCreateProcess,
         LR"(C:\windows\system32\WindowsPowerShell\v1.0\powershell.exe -Command "& 'C:\Games\VO4\vo4.exe'")", false},
        {Start::kCreateProcess, LR"(powershell -Command "& 'C:\Games\VO4\vo4.exe'")", false},
        {Start::kCreateProcess, LR"("C:\Program Files\PowerShell\7\pwsh.exe" -c "& 'C:\Games\VO4\vo4.exe'")", false},
        {Start::kCreateProcess, LR"("C:\Program Files\Git\bin\bash.exe" -c x)", false},
        {Start::kCreateProcess, LR"(C:\Python311\python.exe -c x)", false},
        {Start::kCreateProcess, LR"(wscript.exe C:\Games\VO4\run.vbs)", false},
        {Start::kCreateProcess, LR"(C:\Games\gone.exe)", false},
        {Start::kCreateProcess, L"", false},
        // A program given a file of its own reads that file: an interpreter.
        {Start::kCreateProcess, LR"("C:\Program Files\AutoHotkey\AutoHotkeyU64.exe" C:\Games\VO4\join.ahk)", false},
        {Start::kCreateProcess, LR"("C:\Program Files\AutoHotkey\AutoHotkeyU64.exe" /ErrorStdOut)", false},
        {Start::kCreateProcess, LR"(C:\Strawberry\perl\bin\wperl.exe C:\Games\VO4\join.pl)", false},
        {Start::kCreateProcess, LR"(C:\Ruby32\bin\rubyw.exe -w)", false},
        {Start::kCreateProcess, LR"(C:\Tools\runner.exe C:\Games\VO4\join.txt)", false},
        {Start::kCreateProcess, LR"(C:\Tools\runner.exe -q "C:\Games\VO4\join.txt")", false},
        {Start::kCreateProcess, LR"(C:\Tools\runner.exe --list=C:\Games\VO4\join.txt)", false},
        {Start::kCreateProcess, LR"(C:\Tools\runner.exe -dir C:\Games\VO4)", false},
        {Start::kCreateProcess, LR"(C:\Tools\runner.exe --list=C:\Games\VO4\gone.txt -x)", true},
        {Start::kCreateProcess, LR"(C:\Games\VO4\vo4.exe -windowed -width=1024)", true},
        {Start::kCreateProcess, LR"(Z:\usr\lib\i386-linux-gnu\wine\i386-windows\wineconsole.exe C:\Games\VO4\run.bat)",
         false},
        {Start::kArgumentList, LR"(C:\Tools\runner.exe C:\Games\VO4\join.ahk)", false},
        {Start::kArgumentList, LR"(C:\Tools\runner.exe -windowed)", true},
        // A file named in other spellings, or not to be read as written.
        {Start::kCreateProcess, LR"(C:\Tools\runner.exe @C:\Games\VO4\join.txt)", false},
        {Start::kCreateProcess, LR"(C:\Tools\runner.exe /script:C:\Games\VO4\join.txt)", false},
        {Start::kCreateProcess, LR"(C:\Tools\runner.exe -fC:\Games\VO4\join.txt)", false},
        {Start::kCreateProcess, LR"(C:\Tools\runner.exe file:///C:/Games/VO4/join.txt)", false},
        {Start::kCreateProcess, LR"(C:\Tools\runner.exe \\?\C:\Games\VO4\join.txt)", false},
        {Start::kCreateProcess, LR"(C:\Tools\runner.exe \\.\C:\Games\VO4\join.txt)", false},
        {Start::kCreateProcess, LR"(C:\Tools\runner.exe C:\PROGRA~1\VO4_~1\JOIN~1.TPL)", false},
        {Start::kCreateProcess, LR"(C:\Tools\runner.exe C:join.tpl)", false},
        {Start::kCreateProcess, LR"(C:\Tools\runner.exe tool.cfg)", false},  // in its own folder
        {Start::kCreateProcess, LR"(C:\Tools\runner.exe -fullscreen -c:1 @team)", true},
        {Start::kCreateProcess, LR"(C:\Tools\runner.exe x=C:\Games\VO4\join.txt)", false},
        {Start::kCreateProcess, LR"(C:\Tools\runner.exe -javaagent:C:\Games\VO4\join.txt)", false},
        {Start::kCreateProcess, LR"(C:\Tools\runner.exe -x,C:\Games\VO4\join.txt)", false},
        {Start::kCreateProcess, LR"(C:\Tools\runner.exe +C:\Games\VO4\join.txt)", false},
        {Start::kCreateProcess, LR"(C:\Tools\runner.exe file://localhost/C:/Games/VO4/join.txt)", false},
        {Start::kCreateProcess, LR"(C:\Tools\vo4join.exe)", false},
        {Start::kArgumentList, LR"(C:\Tools\vo4join.exe)", false},
        // A manager's runner hands the Windows program an argument list.
        {Start::kArgumentList, LR"(C:\Games\VO4\vo4.exe)", true},
        {Start::kArgumentList, LR"("C:\Users\Public\Desktop\VO4 bat.lnk")", false},
        {Start::kArgumentList, LR"(C:\windows\system32\cmd.exe /c C:\Games\VO4\run.bat)", false},
        // A runner that may read the words again.
        {Start::kUnknown, LR"(C:\Games\VO4\vo4.exe)", false},
        // POSIX: the game, Wine and the wrappers of the table, in any chain.
        {Start::kSpawn, L"/opt/vo4/vo4", true},
        {Start::kSpawn, LR"(wine "C:\Games\VO4\vo4.exe")", true},
        {Start::kSpawn, LR"(wine C:\Games\VO4\vo4)", true},
        {Start::kSpawn, LR"(wine64 "C:\Games\VO4\vo4.exe" -windowed)", true},
        {Start::kSpawn, LR"(/home/me/.local/share/lutris/runners/wine/lutris-8/bin/wine C:\Games\VO4\vo4.exe)", true},
        {Start::kSpawn, LR"(WINEDEBUG=-all wine "C:\Games\VO4\vo4.exe")", true},
        {Start::kSpawn, LR"(WINEPREFIX=/pfx WINEDEBUG=-all wine "C:\Games\VO4\vo4.exe")", true},
        {Start::kSpawn, LR"(env WINEPREFIX=/pfx wine C:\Games\VO4\vo4.exe)", true},
        {Start::kSpawn, LR"(env WINEPREFIX=/elsewhere wine C:\Games\VO4\vo4.exe)", false},  // not there
        {Start::kSpawn, LR"(gamemoderun mangohud wine "C:\Games\VO4\vo4.exe")", true},
        {Start::kSpawn, LR"(mangohud --dlsym wine "C:\Games\VO4\vo4.exe")", true},
        {Start::kSpawn,
         LR"(prime-run nice -n 5 taskset -c 0,1 ionice -c 3 -n 7 obs-gamecapture env A=1 wine C:\Games\VO4\vo4.exe)",
         true},
        {Start::kSpawn, LR"(nice -5 taskset 0x3 /opt/vo4/vo4)", true},
        {Start::kSpawn, LR"(wine start /unix /home/me/Games/vo4.exe)", true},
        {Start::kSpawn, LR"(wine start /wait /Unix "/home/me/Games/vo4.exe")", true},
        {Start::kSpawn, LR"(wine explorer /desktop=vo4,1024x768 C:\Games\VO4\vo4.exe)", true},
        // The forms that reached cmd, PowerShell or a shell.
        {Start::kSpawn, LR"(wine "C:\users\Public\Desktop\VO4 bat.lnk")", false},
        {Start::kSpawn, LR"(env WINEPREFIX=/pfx wine C:\windows\command\start.exe /Unix "/home/me/Games/VO4 bat.lnk")",
         false},
        {Start::kSpawn, LR"(wine start /unix "/home/me/Games/VO4 bat.lnk")", false},
        {Start::kSpawn, LR"(wine start /wait C:\Games\VO4\run)", false},
        {Start::kSpawn, LR"(wine start C:\Games\VO4\vo4.exe)", false},
        {Start::kSpawn, LR"(wine start /exec /home/me/Games/vo4.exe)", false},
        {Start::kSpawn, LR"(env -S "wine C:\\Games\\VO4\\run.bat -windowed")", false},
        {Start::kSpawn, LR"(env --split-string="wine C:\\Games\\VO4\\vo4.exe")", false},
        {Start::kSpawn, LR"(env -i wine C:\Games\VO4\vo4.exe)", false},
        // A PATH of env's own: the name is found there, not where we look.
        {Start::kSpawn, LR"(env PATH=/opt/other/bin wine C:\Games\VO4\vo4.exe)", false},
        {Start::kSpawn, LR"(env PATH=/opt/other/bin /opt/vo4/vo4)", true},
        // and so does each wrapper after it, and a program after PATH= words.
        {Start::kSpawn, LR"(env PATH=/opt/other/bin /usr/bin/gamemoderun wine C:\Games\VO4\vo4.exe)", false},
        {Start::kSpawn, LR"(env PATH=/opt/other/bin /usr/bin/gamemoderun /usr/bin/wine C:\Games\VO4\vo4.exe)", true},
        {Start::kSpawn, LR"(PATH=/opt/other/bin gamemoderun wine C:\Games\VO4\vo4.exe)", false},
        {Start::kSpawn, LR"(PATH=/opt/other/bin /opt/vo4/vo4)", true},
        {Start::kSpawn, LR"(sh -c "cd /tmp && exec wine C:/Games/VO4/run.bat \"$@\"" vo4)", false},
        {Start::kSpawn, LR"(bash -c "wine C:/Games/VO4/run.bat \"$@\"" vo4)", false},
        {Start::kSpawn, LR"(gamemoderun sh -c "wine C:\Games\VO4\vo4.exe")", false},
        {Start::kSpawn, LR"(wine C:\Games\VO4\run.bat)", false},
        {Start::kSpawn, LR"(wine cmd /c C:\Games\VO4\vo4.exe)", false},
        {Start::kSpawn, LR"(wine C:\windows\system32\cmd.exe /c C:\Games\VO4\vo4.exe)", false},
        {Start::kSpawn, LR"(wine /usr/lib/wine/i386-windows/cmd.exe /c x)", false},
        {Start::kSpawn, LR"(wine explorer /desktop=vo4 C:\Games\VO4\run.bat)", false},
        {Start::kSpawn, LR"(wine explorer C:\Games\VO4\vo4.exe)", false},
        {Start::kSpawn, LR"(bottles-cli run -b VO4 -e C:\Games\VO4\vo4.exe --)", false},
        {Start::kSpawn, L"/home/me/bin/run-vo4.sh", false},
        {Start::kSpawn, L"/opt/py/bin/python3.12 -c x", false},
        {Start::kSpawn, L"/usr/bin/xterm -e /opt/vo4/vo4", false},
        {Start::kSpawn, L"/usr/bin/python3 /opt/vo4/vo4", false},
        {Start::kSpawn, L"taskset -p 1 /opt/vo4/vo4", false},
        {Start::kSpawn, L"nice --bogus /opt/vo4/vo4", false},
        {Start::kSpawn, L"env -u HOME /opt/vo4/vo4", false},
        {Start::kSpawn, L"gamemoderun -x /opt/vo4/vo4", false},
        {Start::kSpawn, L"gamemoderun", false},
        {Start::kSpawn, L"wine", false},
        {Start::kSpawn, L"/opt/vo4/gone", false},
        // Named as Wine or a wrapper, but not the system's nor a Wine build's.
        {Start::kSpawn, LR"(/home/me/bin/wine C:\Games\VO4\vo4.exe)", false},
        {Start::kSpawn, LR"(/home/me/bin/gamemoderun wine C:\Games\VO4\vo4.exe)", false},
        {Start::kSpawn, LR"(/home/me/bin/wine start /unix /home/me/Games/vo4.exe)", false},
        {Start::kSpawn, L"/home/me/.linuxbrew/bin/gawk -f /home/me/join.awk", false},
        {Start::kSpawn, L"/home/me/.linuxbrew/bin/gawk --version", false},
        {Start::kSpawn, L"/home/me/.cargo/bin/nu /home/me/join.nu", false},
        {Start::kSpawn, L"/opt/perl/bin/perl5.36 -e x", false},
        {Start::kSpawn, L"/opt/tools/run /home/me/join.nu", false},
        {Start::kSpawn, L"gamemoderun /opt/tools/run --script=/home/me/join.awk", false},
        {Start::kSpawn, L"nice -n 5 /opt/tools/run -x", true},
        {Start::kSpawn, L"/opt/vo4/vo4 -fullscreen", true},
        {Start::kSpawn, LR"(wine C:\Tools\runner.exe C:\Games\VO4\join.ahk)", false},
        {Start::kSpawn, LR"(wine C:\Tools\runner.exe /home/me/join.nu)", false},
        {Start::kSpawn, LR"(wine C:\Tools\runner.exe -windowed)", true},
        {Start::kSpawn, LR"(wine start /unix /home/me/Games/vo4.exe C:\Games\VO4\join.ahk)", false},
        {Start::kSpawn, LR"(wine explorer /desktop=vo4 C:\Games\VO4\vo4.exe C:\Games\VO4\join.ahk)", false},
        // The runner's words name the game; only the game's own are its files.
        {Start::kSpawn, LR"(wine start /unix /home/me/Games/vo4.exe -windowed)", true},
        // Wine's start runs the program in the folder /d names.
        {Start::kSpawn, LR"(wine start /d C:\Tools /unix /home/me/Games/vo4.exe join.tpl)", false},
        {Start::kSpawn, LR"(wine start /dC:\Tools /unix /home/me/Games/vo4.exe join.tpl)", false},
        {Start::kSpawn, LR"(wine start /unix /home/me/Games/vo4.exe join.tpl)", true},
        {Start::kSpawn, L"/opt/x/bin/python3.13t -c x", false},
        {Start::kSpawn, L"/opt/x/bin/python3-dbg -c x", false},
        {Start::kSpawn, L"/opt/x/bin/tclsh86t x", false},
        {Start::kSpawn, L"/opt/x/bin/php-win x", false},
        {Start::kSpawn, L"/opt/x/bin/AutoIt3_x64 x", false},
        {Start::kSpawn, L"/opt/x/bin/busybox64u sh", false},
        {Start::kSpawn, L"/opt/x/bin/jruby -e x", false},
        {Start::kSpawn, L"/opt/x/bin/R -e x", false},
        {Start::kSpawn, L"/opt/x/bin/pwsh-preview -c x", false},
        {Start::kSpawn, L"/opt/x/bin/toybox sh", false},
        {Start::kSpawn, L"/opt/x/bin/umu-run /home/me/Games/vo4.exe", false},
        {Start::kSpawn, L"/opt/x/bin/nuke -x", true},
        {Start::kSpawn, L"/opt/x/bin/R-Type -x", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const platform::LinkRouteProbe probe{c.start,       find,           facts,          exists,
                                             findUnderWine, factsUnderWine, existsUnderWine};
        // Every refusal says why; a route that passes words on has no why.
        std::wstring why;
        EXPECT_EQ(platform::PassesLinkWordsOn(c.stored, probe, &why), c.passesOn);
        EXPECT_EQ(why.empty(), c.passesOn) << testing::PrintToString(why);
    }
    // The why names the link of the chain that decides, as the checks show it.
    const struct {
        Start start;
        const wchar_t* stored;
        const wchar_t* why;
    } reasons[] = {
        {Start::kCreateProcess, LR"(C:\Games\VO4\run.bat)", LR"('C:\Games\VO4\run.bat' is not a Windows program)"},
        {Start::kCreateProcess, LR"(C:\Tools\runner.exe C:\Games\VO4\join.txt)",
         LR"('C:\Tools\runner.exe' is given the file 'C:\Games\VO4\join.txt', which decides what becomes of a link's text)"},
        {Start::kCreateProcess, LR"(Z:\usr\lib\i386-linux-gnu\wine\i386-windows\wineconsole.exe x)",
         LR"('Z:\usr\lib\i386-linux-gnu\wine\i386-windows\wineconsole.exe' is one of the system's own programs, which may read a link's text as a command)"},
        {Start::kSpawn, L"/home/me/.cargo/bin/nu -c x",
         L"'/home/me/.cargo/bin/nu' is an interpreter, which may read a link's text as a program"},
        {Start::kSpawn, L"taskset -p 1 /opt/vo4/vo4", L"'taskset' is given an option not known to pass words on"},
        {Start::kSpawn, LR"(wine start C:\Games\VO4\vo4.exe)",
         L"Wine's start is given something other than its options, /unix and the game"},
        {Start::kSpawn, L"/opt/vo4/gone", L"'/opt/vo4/gone' is not there"},
        {Start::kUnknown, LR"(C:\Games\VO4\vo4.exe)", L"its runner may read a link's text again"},
    };
    for (const auto& c : reasons) {
        SCOPED_TRACE(c.stored);
        std::wstring why;
        EXPECT_FALSE(platform::PassesLinkWordsOn(
            c.stored, {c.start, find, facts, exists, findUnderWine, factsUnderWine, existsUnderWine}, &why));
        EXPECT_EQ(why, c.why);
    }
}

TEST(LinkRoute, KnowsAFileByItsHeaderNeverByItsName) {
    using platform::FileKind;
    std::vector<unsigned char> pe(0x200, 0);
    pe[0] = 'M', pe[1] = 'Z', pe[0x3C] = 0x80;
    pe[0x80] = 'P', pe[0x81] = 'E';
    EXPECT_EQ(platform::KindOfHead(pe.data(), pe.size()), FileKind::kPortableExecutable);
    EXPECT_EQ(platform::KindOfHead(pe.data(), 0x83), FileKind::kOther);  // the signature cut off
    std::vector<unsigned char> dos = pe;
    dos[0x80] = 'N';  // an NE or MZ-only file
    EXPECT_EQ(platform::KindOfHead(dos.data(), dos.size()), FileKind::kOther);
    std::vector<unsigned char> far = pe;
    far[0x3C] = 0xFF, far[0x3D] = 0xFF, far[0x3E] = 0xFF, far[0x3F] = 0xFF;  // points past any file
    EXPECT_EQ(platform::KindOfHead(far.data(), far.size()), FileKind::kOther);
    const unsigned char elf[] = {0x7F, 'E', 'L', 'F', 1, 1, 1, 0};
    EXPECT_EQ(platform::KindOfHead(elf, sizeof elf), FileKind::kElf);
    const unsigned char script[] = "#!/bin/sh\nexec wine \"$@\"\n";
    EXPECT_EQ(platform::KindOfHead(script, sizeof script - 1), FileKind::kOther);
    EXPECT_EQ(platform::KindOfHead(script, 0), FileKind::kOther);
}

TEST(LinkRoute, LeadingNameValueWordsAreTheEnvironmentAsAShellReadsThem) {
    const struct {
        const wchar_t* stored;
        std::vector<std::pair<std::wstring, std::wstring>> variables;
        const wchar_t* rest;
    } cases[] = {
        {LR"(WINEDEBUG=-all wine "C:\Games\VO4\vo4.exe")",
         {{L"WINEDEBUG", L"-all"}},
         LR"(wine "C:\Games\VO4\vo4.exe")"},
        {LR"(A=1 B="two words" _c= wine x)", {{L"A", L"1"}, {L"B", L"two words"}, {L"_c", L""}}, L"wine x"},
        {LR"(wine A=1)", {}, LR"(wine A=1)"},
        {LR"(/opt/vo4/vo4 -x=1)", {}, LR"(/opt/vo4/vo4 -x=1)"},
        {LR"(1A=x wine)", {}, LR"(1A=x wine)"},
        {LR"("A=1" wine)", {}, LR"("A=1" wine)"},  // quoted before its "=": a program's name
        {LR"(A=1)", {}, LR"(A=1)"},                // nothing after it: the program
        {L"", {}, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        std::wstring rest;
        EXPECT_EQ(platform::LeadingEnvironment(c.stored, rest), c.variables);
        EXPECT_EQ(rest, c.rest);
    }
}

// Which program a stored command starts, against a set of files that exist.
TEST(StoredCommand, FindsTheProgramAsCreateProcessWDoes) {
    const std::set<std::wstring> files = {
        LR"(C:\Games\VO4 1.24\vo4.exe)",
        LR"(C:\Games\VO4.exe)",
        LR"(C:\Games\runner.exe)",
        LR"(C:\Games\tool)",
        L"/usr/bin/wine",
        L"/opt/vo4/vo4",
    };
    const auto find = [&](const std::wstring& name) -> std::optional<std::wstring> {
        if (files.count(name) != 0) return name;
        if (name == L"wine") return std::wstring(L"/usr/bin/wine");  // a bare name, searched
        return std::nullopt;
    };
    const struct {
        const wchar_t* stored;
        const wchar_t* file;  // empty: not found
        const wchar_t* written;
        const wchar_t* arguments;
        bool runner;
        const wchar_t* line;  // what a start hands over, " -x" after it
    } cases[] = {
        // Named as a whole: that file, never the planted C:\Games\VO4.exe.
        {LR"(C:\Games\VO4 1.24\vo4.exe)", LR"(C:\Games\VO4 1.24\vo4.exe)", LR"(C:\Games\VO4 1.24\vo4.exe)", L"", false,
         LR"("C:\Games\VO4 1.24\vo4.exe" -x)"},
        {LR"(C:\Games\VO4 1.24\vo4)", LR"(C:\Games\VO4 1.24\vo4.exe)", LR"(C:\Games\VO4 1.24\vo4)", L"", false,
         LR"("C:\Games\VO4 1.24\vo4" -x)"},
        // Otherwise Windows' own search at each blank, shortest first.
        {LR"(C:\Games\VO4 1.24\vo4.exe -windowed)", LR"(C:\Games\VO4.exe)", LR"(C:\Games\VO4)",
         LR"( 1.24\vo4.exe -windowed)", false, LR"(C:\Games\VO4 1.24\vo4.exe -windowed -x)"},
        {LR"(C:\Games\runner -w "two words")", LR"(C:\Games\runner.exe)", LR"(C:\Games\runner)", LR"( -w "two words")",
         false, LR"(C:\Games\runner -w "two words" -x)"},
        // Quoted: as it stands, ".exe" added to a name without one.
        {LR"("C:\Games\VO4 1.24\vo4" -w)", LR"(C:\Games\VO4 1.24\vo4.exe)", LR"(C:\Games\VO4 1.24\vo4)", L" -w", false,
         LR"("C:\Games\VO4 1.24\vo4" -w -x)"},
        {LR"("C:\Games\VO4" 1.24\vo4.exe)", LR"(C:\Games\VO4.exe)", LR"(C:\Games\VO4)", LR"( 1.24\vo4.exe)", false,
         LR"("C:\Games\VO4" 1.24\vo4.exe -x)"},
        {LR"("C:\Games\gone.exe")", L"", LR"(C:\Games\gone.exe)", L"", false, nullptr},
        // A name without an extension that exists as it stands.
        {LR"(C:\Games\tool)", LR"(C:\Games\tool)", LR"(C:\Games\tool)", L"", false, LR"(C:\Games\tool -x)"},
        {L"/opt/vo4/vo4", L"/opt/vo4/vo4", L"/opt/vo4/vo4", L"", false, L"/opt/vo4/vo4 -x"},
        // A bare first word with more after it is a runner.
        {LR"(wine "C:\Games\x.exe")", L"/usr/bin/wine", L"wine", LR"( "C:\Games\x.exe")", true,
         LR"(wine "C:\Games\x.exe" -x)"},
        {LR"(Not-Available)", L"", L"Not-Available", L"", false, nullptr},
        {LR"(wine9 "C:\Games\x.exe")", L"", L"wine9", LR"( "C:\Games\x.exe")", true, nullptr},
        {LR"(C:\Games\gone.exe -w)", L"", LR"(C:\Games\gone.exe)", L" -w", false, nullptr},
        {L"", L"", L"", L"", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const platform::StoredProgram program = platform::ResolveStoredCommand(c.stored, find);
        EXPECT_EQ(program.file, c.file);
        EXPECT_EQ(program.written, c.written);
        EXPECT_EQ(program.arguments, c.arguments);
        EXPECT_EQ(program.runner, c.runner);
        if (c.line != nullptr) {
            EXPECT_EQ(platform::LineToStart(program, L" -x"), c.line);
        }
    }
}

TEST(LinkRoute, ARouteNotKnownToPassWordsOnTakesOnlySimpleTexts) {
    fake::Reset();
    fake::SetLauncherSetting(L"1.24", LR"(C:\Games\VO4\start-vo4.bat)");
    fake::State().routePassesOn = false;
    mdlLauncher::ReadVersionAvailability();
    // A link with simple texts still reaches the wrapper, unchanged.
    fake::State().argumentText = L"vo4://Se.cr-et_42+x@play-1.example_net:2302/1.24";
    mdlLauncher::Main();
    ASSERT_EQ(fake::State().starts.size(), 1u);
    EXPECT_EQ(fake::State().starts[0].commandLine,
              LR"(C:\Games\VO4\start-vo4.bat -connect play-1.example_net:2302 -password=Se.cr-et_42+x)");
    EXPECT_EQ(fake::State().starts[0].game.key, L"1.24");
    // Every other character in any of the three texts refuses the link,
    // decoded as it arrives: what cmd, PowerShell or a shell might read.
    std::wstring refused = L" \t\"&|<>^%!(),;=*?'`[]{}\\:/@~#$\u00e9\u00a0\u4e16\U0001F600\uFF02\u202E";
    for (const wchar_t c : refused) {
        for (int which = 0; which < 3; ++which) {
            const std::wstring text = std::wstring(L"a") + c + L"b";
            try {
                platform::RequireSafeForRoute(
                    false, {which == 0 ? text : L"h", which == 1 ? text : L"1", which == 2 ? text : L"p"}, L"x", {});
                ADD_FAILURE() << "taken with " << testing::PrintToString(text) << " in text " << which;
            } catch (const platform::RuntimeError& error) {
                EXPECT_EQ(error.number, 5);
            }
        }
        // A route that passes words on takes any of them.
        EXPECT_NO_THROW(platform::RequireSafeForRoute(true, {std::wstring(1, c)}, L"x", {}));
    }
    for (const wchar_t* link : {L"vo4://x%26echo.PWNED%3E%3EC:%5Cvo4out%5Ccanary.txt@h.example/1.24",
                                L"vo4://x;Start-Process%20calc@h.example/1.24", L"vo4://a$(touch%20PWNED)@h/1.24",
                                L"vo4://p@h:2302%26calc/1.24", L"vo4://p@h%7Ccalc/1.24"}) {
        SCOPED_TRACE(link);
        fake::State().starts.clear();
        fake::State().messages.clear();
        fake::State().argumentText = link;
        mdlLauncher::Main();
        EXPECT_TRUE(fake::State().starts.empty());
        ASSERT_EQ(fake::State().messages.size(), 1u);
        EXPECT_EQ(fake::State().messages[0].prompt, testlinks::kRefusedPrompt);
    }
}

TEST(LinkRoute, ARouteNotKnownToPassWordsOnGetsNoLineLongerThanCmdRuns) {
    const std::wstring wrapper = LR"(C:\Games\VO4\start-vo4.bat)";
    const std::wstring head = wrapper + L" -connect h:1 -password=";
    // cmd runs 8,191 characters, less the two quotes Windows adds for a
    // batch file: written out, so that the limit itself is checked.
    const std::wstring fits(8189 - head.size(), L'p');
    const auto arguments = [](const std::wstring& password) {
        return std::vector<std::wstring>{L"-connect", L"h:1", L"-password=" + password};
    };
    const std::wstring line = mdlLauncher::BuildGameCommandLine(wrapper, L"h", L"1", fits);
    EXPECT_EQ(line.size(), 8189u);
    EXPECT_EQ(platform::GameLineLength(wrapper, arguments(fits)), line.size());
    EXPECT_NO_THROW(platform::RequireSafeForRoute(false, {L"h", L"1", fits}, wrapper, arguments(fits)));
    EXPECT_THROW(platform::RequireSafeForRoute(false, {L"h", L"1", fits + L"p"}, wrapper, arguments(fits + L"p")),
                 platform::RuntimeError);
    // Counted with the two quotes that a program with a blank gets.
    const std::wstring blank = LR"(C:\Games\VO 4\start.bat)";
    const std::wstring password(8189 - blank.size() - 25, L'p');
    const std::wstring quoted = mdlLauncher::BuildGameCommandLine(blank, L"h", L"1", password);
    ASSERT_EQ(quoted.size(), 8188u);
    EXPECT_EQ(platform::GameLineLength(blank, arguments(password)), 8190u);
    EXPECT_THROW(platform::RequireSafeForRoute(false, {L"h", L"1", L"p"}, blank, arguments(password)),
                 platform::RuntimeError);
    // A program that takes words as they are: Windows' own limit is far beyond.
    EXPECT_NO_THROW(
        platform::RequireSafeForRoute(true, {L"h", L"1", fits + L"pppp"}, wrapper, arguments(fits + L"pppppp")));
}

TEST(GameCommandLine, NoLineLongerThanWindowsTakesIsBuiltOnAnyPlatform) {
    const std::wstring game = LR"(C:\Games\vo4.exe)";
    const std::wstring head = game + L" -connect h:1 -password=";
    const std::wstring fits(platform::kWindowsMaxLineLength - head.size(), L'p');
    EXPECT_EQ(mdlLauncher::BuildGameCommandLine(game, L"h", L"1", fits).size(), 32766u);
    EXPECT_THROW(mdlLauncher::BuildGameCommandLine(game, L"h", L"1", fits + L"p"), platform::RuntimeError);
    // Counted as quoted: one blank fewer, but two quotes more.
    EXPECT_THROW(mdlLauncher::BuildGameCommandLine(game, L"h", L"1", std::wstring(fits.size() - 1, L' ')),
                 platform::RuntimeError);
}

// Each refusal of a link's texts says which it is, beside its number 5.
TEST(GameCommandLine, EachRefusalHasACodeOfItsOwn) {
    const struct {
        std::wstring host, password;
        const char* code;
    } cases[] = {
        {L"-exec", L"", "host-reads-as-option"},
        {L"h", L"a\nb", "control-character"},
        {L"h\u202Eten.org", L"", "control-character"},
        {L"h", std::wstring(40000, L'p'), "line-too-long"},
    };
    for (const auto& c : cases) {
        try {
            mdlLauncher::GameArguments(L"C:\\Games\\vo4.exe", c.host, L"1", c.password);
            ADD_FAILURE() << c.code;
        } catch (const platform::RuntimeError& error) {
            EXPECT_EQ(error.number, 5);
            EXPECT_STREQ(platform::CodeOf(error), c.code);
        }
    }
}

TEST(GameCommandLine, AControlCharacterIsRefusedWhereverItStands) {
    // NUL, the rest of C0, DEL and C1: what %00 to %1F, %7F and %C2%80 to
    // %C2%9F decode to.
    std::wstring controls(1, L'\0');
    for (wchar_t c = 1; c < 0x20; ++c) controls += c;
    for (wchar_t c = 0x7F; c <= 0x9F; ++c) controls += c;
    // And the line and paragraph separators, line ends as NEL is.
    controls += L'\u2028';
    controls += L'\u2029';
    for (const wchar_t c : controls) {
        for (int which = 0; which < 3; ++which) {
            const std::wstring text = std::wstring(L"a") + c + L"b";
            try {
                mdlLauncher::BuildGameCommandLine(L"/games/vo4", which == 0 ? text : L"h", which == 1 ? text : L"1",
                                                  which == 2 ? text : L"p");
                ADD_FAILURE() << "built with U+" << std::hex << static_cast<int>(c) << " in text " << which;
            } catch (const platform::RuntimeError& error) {
                EXPECT_EQ(error.number, 5);
            }
        }
    }
    // The characters just past them are any password's.
    EXPECT_NO_THROW(mdlLauncher::BuildGameCommandLine(L"/games/vo4", L"h", L"1", L" ~\u00a0\u00ff"));
}

TEST(GameCommandLine, AFormatCharacterIsRefusedWhereverItStands) {
    // A bidi override, a zero-width space, an isolate, a byte order mark and
    // a tag: a host holding one shows as another server.
    for (const std::wstring c : {L"\u202E", L"\u200B", L"\u2066", L"\uFEFF", L"\u00AD", L"\U000E0041"}) {
        for (int which = 0; which < 3; ++which) {
            const std::wstring text = L"a" + c + L"b";
            try {
                mdlLauncher::BuildGameCommandLine(L"/games/vo4", which == 0 ? text : L"h", which == 1 ? text : L"1",
                                                  which == 2 ? text : L"p");
                ADD_FAILURE() << "built with " << testing::PrintToString(platform::ToUtf8(c)) << " in text " << which;
            } catch (const platform::RuntimeError& error) {
                EXPECT_EQ(error.number, 5);
            }
        }
    }
}

// A character that may show nothing (a variation selector, a Hangul filler,
// the combining grapheme joiner) makes a host read as another, and is
// refused there and in the port, the same word of the game's; a password
// keeps any it holds, as an emoji's does.
TEST(GameCommandLine, AHostOrPortHoldsNoCharacterThatMayShowNothing) {
    for (const std::wstring c : {L"\u034F", L"\uFE0F", L"\U000E0101", L"\u115F", L"\u3164", L"\uFFA0", L"\u180B"}) {
        try {
            mdlLauncher::GameArguments(L"/games/vo4", L"pla" + c + L"y.example.net", L"1", L"p");
            ADD_FAILURE() << "a host with " << testing::PrintToString(platform::ToUtf8(c));
        } catch (const platform::RuntimeError& error) {
            EXPECT_EQ(error.number, 5);
            EXPECT_STREQ(platform::CodeOf(error), "control-character");
        }
        try {
            mdlLauncher::GameArguments(L"/games/vo4", L"h", L"2302" + c, L"p");
            ADD_FAILURE() << "a port with " << testing::PrintToString(platform::ToUtf8(c));
        } catch (const platform::RuntimeError& error) {
            EXPECT_STREQ(platform::CodeOf(error), "control-character");
        }
        EXPECT_NO_THROW(mdlLauncher::GameArguments(L"/games/vo4", L"h", L"1", L"\u2764" + c)) << platform::ToUtf8(c);
    }
    // Letters of any script, and what shows: a braille blank, a combining
    // overlay.
    EXPECT_NO_THROW(mdlLauncher::GameArguments(L"/games/vo4", L"\u0440\u04CF\u0430\u0443.\u6E38\u620F.net", L"1", L""));
    EXPECT_NO_THROW(mdlLauncher::GameArguments(L"/games/vo4", L"a\u2800b\u0338c", L"1", L""));
}

TEST(GameCommandLine, TheLineIsCountedInUtf16UnitsOnEveryBuild) {
    // A character outside the Basic Multilingual Plane is two units.
    EXPECT_EQ(platform::Utf16Length(L"a\U0001F600\u00e9"), 4u);
    const std::wstring game = L"/games/vo4";
    const std::wstring head = game + L" -connect h:1 -password=";
    const std::size_t room = platform::kWindowsMaxLineLength - head.size();
    std::wstring fits;
    for (std::size_t i = 0; i < room / 2; ++i) fits += L"\U0001F600";
    if (room % 2 != 0) fits += L"a";
    EXPECT_EQ(platform::Utf16Length(mdlLauncher::BuildGameCommandLine(game, L"h", L"1", fits)),
              platform::kWindowsMaxLineLength);
    EXPECT_THROW(mdlLauncher::BuildGameCommandLine(game, L"h", L"1", fits + L"a"), platform::RuntimeError);
    // 28,000 characters but 36,000 units.
    std::wstring wide(20000, L'a');
    for (int i = 0; i < 8000; ++i) wide += L"\U0001F600";
    EXPECT_THROW(mdlLauncher::BuildGameCommandLine(game, L"h", L"1", wide), platform::RuntimeError);
}

TEST(GameCommandLine, ALinkWithoutBlanksOrQuotesGivesThePlainJoin) {
    EXPECT_EQ(mdlLauncher::BuildGameCommandLine(LR"(C:\Games\VO4\vo4.exe)", L"play.example.net", L"2302", L"secret"),
              LR"(C:\Games\VO4\vo4.exe -connect play.example.net:2302 -password=secret)");
    EXPECT_EQ(mdlLauncher::BuildGameCommandLine(L"/opt/vo4 game/vo4", L"h", L"", L"p\\a:s/s@\u00e9"),
              L"/opt/vo4 game/vo4 -connect h: -password=p\\a:s/s@\u00e9");
}

TEST(GameCommandLine, BlanksInTheLinkAddNoOptions) {
    fake::Reset();
    fake::SetLauncherSetting(L"1.24", L"/games/vo4");
    mdlLauncher::ReadVersionAvailability();
    fake::State().argumentText = L"vo4://x -anyoption@host -evil/1.24";
    mdlLauncher::Main();
    ASSERT_EQ(fake::State().starts.size(), 1u);
    EXPECT_EQ(SplitCommandLine(fake::State().starts[0].commandLine),
              (Args{L"/games/vo4", L"-connect", L"host -evil:10052", L"-password=x -anyoption"}));
}

TEST(GameCommandLine, AHostBeginningWithADashIsAnInvalidArgument) {
    try {
        mdlLauncher::BuildGameCommandLine(L"/games/vo4", L"-exec", L"1", L"");
        ADD_FAILURE() << "built";
    } catch (const platform::RuntimeError& error) {
        EXPECT_EQ(error.number, 5);
    }
}

TEST(GameCommandLine, TheGameGetsExactlyTheLinksTextsWhateverTheLink) {
    testlinks::LinkGenerator generate(20261218);
    int launched = 0;
    for (int i = 0; i < 5000; ++i) {
        fake::Reset();
        const std::wstring path = generate.Path();
        fake::SetLauncherSetting(L"1.23", path);
        fake::SetLauncherSetting(L"1.24", path);
        fake::State().argumentText = generate.Link();
        const std::wstring link = fake::State().argumentText;
        SCOPED_TRACE(testing::Message() << L"link: " << link << L", path: " << path);

        mdlLauncher::ConnectRequest request;
        try {
            request = mdlLauncher::ParseLink(platform::ReplaceAll(link, L"\"", L""));
        } catch (const platform::RuntimeError&) {
            EXPECT_THROW(mdlLauncher::Main(), platform::RuntimeError);
            EXPECT_TRUE(fake::State().starts.empty());
            continue;
        }
        mdlLauncher::Main();
        if (testlinks::EveryRouteRefuses(request)) {
            EXPECT_TRUE(fake::State().starts.empty());
            ASSERT_EQ(fake::State().messages.size(), 1u);
            EXPECT_EQ(fake::State().messages[0].prompt, testlinks::kRefusedPrompt);
            continue;
        }
        ASSERT_EQ(fake::State().starts.size(), 1u);
        EXPECT_TRUE(testlinks::TheStartCarriesExactlyTheLinksTexts(fake::State().starts[0].game.text,
                                                                   fake::State().starts[0].arguments, path, request));
        EXPECT_TRUE(testlinks::TheGameGetsExactlyTheLinksTexts(SplitCommandLine, path, request,
                                                               fake::State().starts[0].commandLine))
            << fake::State().starts[0].commandLine;
        ++launched;
    }
    EXPECT_GT(launched, 2000);
}

}  // namespace
