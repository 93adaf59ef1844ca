// What the POSIX build knows of a program file, from the file itself: real
// files in real folders, Wine's own programs as Wine ships them.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>

#include "platform/Utf8.h"
#include "platform/posix/ProgramFacts.h"
#include "posix/TestSupport.h"

namespace {

using posixtest::ScopedEnv;
using posixtest::TempDir;
using posixtest::WriteFile;

// A Windows program whose header carries a text at 0x40, where winebuild
// writes Wine's own mark.
std::string WindowsProgramMarked(const std::string& mark) {
    std::string bytes = posixtest::WindowsProgramBytes();
    bytes.replace(0x40, mark.size(), mark);
    return bytes;
}

bool HostSystem(const std::string& path) {
    return platform::HostProgramFacts(platform::FromUtf8(path)).system;
}

// A prefix as Wine leaves it: drive C and its Windows folder.
std::string MakePrefix(const TempDir& dir) {
    const std::string prefix = dir / "prefix";
    std::filesystem::create_directories(prefix + "/drive_c/windows/system32");
    std::filesystem::create_directories(prefix + "/dosdevices");
    std::filesystem::create_directory_symlink("../drive_c", prefix + "/dosdevices/c:");
    return prefix;
}

TEST(ProgramFacts, WinesOwnProgramsAreTheSystemsWhereverTheyLie) {
    TempDir dir;
    const std::string prefix = MakePrefix(dir);
    const struct {
        std::string bytes;
        bool system;
    } cases[] = {
        {WindowsProgramMarked("Wine builtin DLL"), true},
        {WindowsProgramMarked("Wine placeholder DLL"), true},
        {WindowsProgramMarked("Wine builtin"), false},  // not the whole mark
        {posixtest::WindowsProgramBytes(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0x40, 20));
        const std::string file = prefix + "/drive_c/Games/VO4/vo4.exe";
        WriteFile(file, c.bytes, 0755);
        EXPECT_EQ(HostSystem(file), c.system);
        const platform::ProgramFacts underWine =
            platform::FactsUnderWine(platform::FromUtf8(file), platform::FromUtf8(prefix));
        EXPECT_EQ(underWine.kind, platform::FileKind::kPortableExecutable);
        EXPECT_EQ(underWine.system, c.system);
    }
}

// Wine's own wineconsole and winedbg start the rest of their line as a
// command: as Wine ships them, and copied where a runner keeps its build.
TEST(ProgramFacts, TheRealWineconsoleAndWinedbgAreTheSystemsWhereverTheyLie) {
    const std::string folder = WINE_WINDOWS_FOLDER;
    if (folder.empty()) GTEST_SKIP() << "Wine is not installed (scripts/install-deps.sh all installs it)";
    TempDir dir;
    const ScopedEnv home("HOME", dir / "home"), data("XDG_DATA_HOME", std::nullopt);
    for (const char* name : {"wineconsole.exe", "winedbg.exe"}) {
        SCOPED_TRACE(name);
        const std::string real = folder + "/" + name;
        EXPECT_TRUE(HostSystem(real));
        for (const std::string& copy : {dir / "home/.local/share/lutris/runners/wine/wine-ge-8-26-x86_64/lib/wine/"
                                              "i386-windows/" +
                                            name,
                                        dir / "Games/VO4/" + name}) {
            WriteFile(copy, posixtest::ReadFile(real), 0755);
            EXPECT_TRUE(HostSystem(copy)) << copy;
        }
    }
}

// Where package managers keep the programs they install, and the builds of
// Wine that WineHQ and the prefix managers keep: the system's, known by the
// folder the file really lies in. A game anywhere else is still the game.
TEST(ProgramFacts, PackageManagersFoldersAndWineBuildsAreTheSystems) {
    TempDir dir;
    const std::string home = dir / "home";
    const ScopedEnv homeVariable("HOME", home), data("XDG_DATA_HOME", std::nullopt),
        config("XDG_CONFIG_HOME", std::nullopt);
    const std::string elf = posixtest::ReadFile(GAME_STANDIN), pe = posixtest::WindowsProgramBytes();
    const std::string wineBin = posixtest::ReadFile(GAME_STANDIN);
    const struct {
        std::string file;
        const std::string& bytes;
        std::vector<std::string> beside;  // Wine's own programs in the same build
        bool system;
    } cases[] = {
        {home + "/.linuxbrew/bin/gawk", elf, {}, true},
        {home + "/.cargo/bin/nu", elf, {}, true},
        {home + "/.nix-profile/bin/elvish", elf, {}, true},
        {home + "/.local/share/flatpak/exports/bin/org.example.Tool", elf, {}, true},
        {home + "/Games/vo4", elf, {}, false},
        {home + "/bin/gawk", elf, {}, false},
        // A Wine build: beside its own programs, wherever it lies.
        {dir / "opt/wine-staging/lib/wine/i386-windows/tool.exe", pe, {dir / "opt/wine-staging/bin/wine"}, true},
        {dir / "w/lib64/wine/x86_64-windows/tool.exe", pe, {dir / "w/bin/wine64"}, true},
        {dir / "w2/lib/i386-linux-gnu/wine/i386-windows/tool.exe", pe, {dir / "w2/bin/wineserver"}, true},
        {dir / "w3/lib/wine/i386-windows/tool.exe", pe, {}, false},
        {dir / "w4/lib/wine/i386-windows/tool.exe", pe, {dir / "w4/share/wine"}, false},
        // In a manager's runner folder, with or without its own programs.
        {home + "/.local/share/lutris/runners/wine/wine-ge-8-26-x86_64/lib/wine/i386-windows/tool.exe", pe, {}, true},
        {home + "/.local/share/bottles/runners/soda-9.0/lib/wine/i386-windows/tool.exe", pe, {}, true},
        {home + "/.config/heroic/tools/proton/GE-Proton9-1/files/lib/wine/i386-windows/tool.exe", pe, {}, true},
        {home + "/.local/share/Steam/compatibilitytools.d/GE-Proton9/files/lib64/wine/x86_64-windows/tool.exe",
         pe,
         {},
         true},
        {home + "/.local/share/Steam/steamapps/common/Proton 9.0/files/lib/wine/i386-windows/tool.exe", pe, {}, true},
        {home + "/.var/app/net.lutris.Lutris/data/lutris/runners/wine/ge/lib/wine/i386-windows/tool.exe", pe, {}, true},
        // Not a Wine build: the game's own folders.
        {home + "/Games/lib/wine/vo4.exe", pe, {}, false},
        {home + "/.local/share/lutris/runners/vo4.exe", pe, {}, false},
        {home + "/Games/wine/lib/vo4.exe", pe, {home + "/Games/wine/bin/wine"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        WriteFile(c.file, c.bytes, 0755);
        for (const std::string& program : c.beside) WriteFile(program, wineBin, 0755);
        EXPECT_EQ(HostSystem(c.file), c.system);
        // Reached through a link from elsewhere, it is where it really lies.
        const std::string link = dir / "links/program";
        std::filesystem::create_directories(dir / "links");
        std::filesystem::remove(link);
        std::filesystem::create_symlink(c.file, link);
        EXPECT_EQ(HostSystem(link), c.system);
        std::filesystem::remove_all(dir / "home");
        for (const char* tree : {"opt", "w", "w2", "w3", "w4"}) std::filesystem::remove_all(dir / tree);
    }
}

// A file with other names (hard links) may be anything those names say;
// a link is the file it leads to.
TEST(ProgramFacts, ATheFileItReallyIsAndItsOtherNamesAreKnown) {
    TempDir dir;
    const std::string game = dir / "Games/vo4", shell = dir / "bin/pwsh";
    WriteFile(game, posixtest::ReadFile(GAME_STANDIN), 0755);
    WriteFile(shell, posixtest::ReadFile(GAME_STANDIN), 0755);
    platform::ProgramFacts facts = platform::HostProgramFacts(platform::FromUtf8(game));
    EXPECT_FALSE(facts.otherNames);
    EXPECT_TRUE(facts.realFile.empty());
    std::filesystem::create_hard_link(game, dir / "Games/helper");
    EXPECT_TRUE(platform::HostProgramFacts(platform::FromUtf8(dir / "Games/helper")).otherNames);
    EXPECT_TRUE(platform::HostProgramFacts(platform::FromUtf8(game)).otherNames);
    std::filesystem::create_symlink(shell, dir / "Games/tool");
    facts = platform::HostProgramFacts(platform::FromUtf8(dir / "Games/tool"));
    EXPECT_EQ(facts.realFile, platform::FromUtf8(std::filesystem::canonical(shell)));
}

// A program given a file of its own reads it: the words a stored command
// gives it are looked for as the program would open them.
TEST(ProgramFacts, AWordNamesAFileOrFolderAsTheProgramWouldOpenIt) {
    TempDir dir;
    const std::string prefix = MakePrefix(dir);
    WriteFile(prefix + "/drive_c/Games/VO4/join.ahk", "MsgBox\n");
    WriteFile(dir / "join.nu", "print hi\n");
    const std::string here = std::filesystem::current_path();
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    const struct {
        std::wstring word;
        bool here, underWine;
    } cases[] = {
        {LR"(C:\Games\VO4\join.ahk)", false, true},
        {LR"(c:/games/vo4/JOIN.AHK)", false, true},  // as Wine matches names
        {LR"(C:\Games\VO4)", false, true},
        {LR"(C:\Games\VO4\gone.ahk)", false, false},
        {platform::FromUtf8(dir / "join.nu"), true, true},
        {L"join.nu", true, true},  // in the folder the program starts in
        {L".\\join.nu", false, true},
        {L"-windowed", false, false},
        {L"", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::ToUtf8(c.word));
        EXPECT_EQ(platform::ExistsHere(c.word), c.here);
        EXPECT_EQ(platform::ExistsUnderWine(c.word, platform::FromUtf8(prefix)), c.underWine);
    }
    ASSERT_EQ(chdir(here.c_str()), 0);
}

// A program in the prefix's own Windows folder is one of Windows' (cmd,
// start, PowerShell), marked as Wine's or not, however the prefix is
// written; the same file is none of this system's, and the folders beside
// it are the game's.
TEST(ProgramFacts, APrefixsWindowsFolderHoldsWindowsOwnProgramsHoweverThePrefixIsWritten) {
    TempDir dir;
    const std::string prefix = MakePrefix(dir);
    std::filesystem::create_directory_symlink(prefix, dir / "prefix-link");
    const std::string pe = posixtest::WindowsProgramBytes();
    const struct {
        std::string file;
        bool system;
    } cases[] = {
        {prefix + "/drive_c/windows/system32/cmd.exe", true}, {prefix + "/drive_c/windows/command/start.exe", true},
        {prefix + "/drive_c/windows/tool.exe", true},         {prefix + "/drive_c/windows-old/tool.exe", false},
        {prefix + "/drive_c/Games/windows/tool.exe", false},  {prefix + "/drive_c/Games/VO4/vo4.exe", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        WriteFile(c.file, pe, 0755);
        for (const std::string& written : {prefix, prefix + "/", dir / "prefix-link", dir / "./prefix"}) {
            SCOPED_TRACE(written);
            EXPECT_EQ(platform::FactsUnderWine(platform::FromUtf8(c.file), platform::FromUtf8(written)).system,
                      c.system);
        }
        EXPECT_FALSE(HostSystem(c.file));
    }
}

// The system's own folders, each as the system has it: a program file
// there is the system's. Checked in a mount namespace of a child's own,
// where a folder of ours stands in for each system folder (a bind mount:
// the folder's identity is then ours), so that nothing of the real
// system is touched.
TEST(ProgramFacts, EachOfTheSystemsOwnFoldersHoldsTheSystemsPrograms) {
    TempDir dir;
    const std::string elf = posixtest::ReadFile(GAME_STANDIN);
    const std::vector<std::string> folders = {"/bin",     "/sbin",          "/usr/bin",       "/usr/sbin",
                                              "/usr/lib", "/usr/lib64",     "/usr/libexec",   "/lib",
                                              "/lib64",   "/usr/local/bin", "/usr/local/sbin"};
    WriteFile(dir / "stand-in/tool", elf, 0755);
    WriteFile(dir / "elsewhere/tool", elf, 0755);
    int results[2];
    ASSERT_EQ(pipe(results), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(results[0]);
        std::string out;
        // Private mounts first: nothing mounted here may reach the system's
        // own namespace.
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            out = "skip";
        } else {
            for (const std::string& folder : folders) {
                std::error_code error;
                const std::string real = std::filesystem::canonical(folder, error);
                if (error || mount((dir / "stand-in").c_str(), real.c_str(), nullptr, MS_BIND, nullptr) != 0) {
                    out += folder + " -\n";
                    continue;
                }
                out += folder + " " + (HostSystem(folder + "/tool") ? "1" : "0") +
                       (HostSystem(dir / "elsewhere/tool") ? "1" : "0") + "\n";
                umount2(real.c_str(), MNT_DETACH);
            }
        }
        const ssize_t written = write(results[1], out.data(), out.size());
        _exit(written == static_cast<ssize_t>(out.size()) ? 0 : 1);
    }
    close(results[1]);
    std::string got;
    char buffer[512];
    for (ssize_t n; (n = read(results[0], buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
    close(results[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (got == "skip") GTEST_SKIP() << "this machine gives no mount namespace of its own";
    std::map<std::string, std::string> verdicts;
    for (std::size_t start = 0, end; (end = got.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::size_t blank = got.rfind(' ', end);
        verdicts[got.substr(start, blank - start)] = got.substr(blank + 1, end - blank - 1);
    }
    std::size_t checked = 0;
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        ASSERT_EQ(verdicts.count(folder), 1u);
        if (verdicts[folder] == "-") continue;  // not on this system
        EXPECT_EQ(verdicts[folder], "10");
        ++checked;
    }
    EXPECT_GT(checked, 0u);
}

}  // namespace
