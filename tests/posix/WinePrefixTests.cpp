// A Wine prefix read as Wine keeps it: Windows paths made full and mapped to
// this file system, the variables a 32-bit program sees, the line Wine
// builds for a program.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/posix/WinePrefix.h"
#include "platform/posix/WineRegistry.h"
#include "posix/TestSupport.h"

namespace {

using posixtest::TempDir;
using posixtest::WriteFile;

// An empty result stands for a path that can't be made full: no drive letter with a root, such as
// a share, a bare name or "1:". A folder's name loses one trailing period, so "Games.." becomes
// "Games.", while the last name loses its whole tail of periods and blanks. A closing backslash
// goes too, except at a drive's root, and the drive letter keeps its case.
TEST(WinePrefixPaths, MakesAWindowsPathFullAsWindowsDoes) {
    const struct {
        const wchar_t* path;
        const wchar_t* full;
    } cases[] = {
        {LR"(C:\Games\VO4\vo4.exe)", LR"(C:\Games\VO4\vo4.exe)"},
        {LR"(C:/Games//VO4\\\vo4.exe)", LR"(C:\Games\VO4\vo4.exe)"},
        {LR"(C:\x\..\Games\.\VO4\vo4.exe)", LR"(C:\Games\VO4\vo4.exe)"},
        {LR"(C:\..\..\Games\vo4.exe)", LR"(C:\Games\vo4.exe)"},  // never above the root
        {LR"(C:\Games.\VO4\vo4.exe)", LR"(C:\Games\VO4\vo4.exe)"},
        {LR"(C:\Games\VO4\vo4.exe. . )", LR"(C:\Games\VO4\vo4.exe)"},
        {LR"(C:\Games..\vo4.exe)", LR"(C:\Games.\vo4.exe)"},  // one period of a folder's name
        {LR"(C:\Games\VO4\)", LR"(C:\Games\VO4)"},
        {LR"(c:\)", LR"(c:\)"},
        {LR"(C:vo4.exe)", L""},  // relative to a drive's own folder
        {LR"(\\server\share\vo4.exe)", L""},
        {LR"(vo4.exe)", L""},
        {LR"(1:\vo4.exe)", L""},
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::NormalizeWindowsPath(c.path), c.full) << c.path;
}

TEST(WinePrefixPaths, MapsADrivePathThroughDosdevicesWithoutLetterCase) {
    TempDir prefix;
    std::filesystem::create_directories(prefix / "drive_c/Program Files/Velvet Orbit 4");
    std::filesystem::create_directories(prefix / "drive_c/windows/system32");
    std::filesystem::create_directories(prefix / "dosdevices");
    // The link's target is read from inside dosdevices, so "../drive_c" is the prefix's own
    // drive_c. Without the link no path on C: could be found, hence the assertion.
    ASSERT_EQ(symlink("../drive_c", (prefix / "dosdevices/c:").c_str()), 0);
    WriteFile(prefix / "drive_c/Program Files/Velvet Orbit 4/vo4.exe", posixtest::WindowsProgramBytes());
    // The answer goes through the link and is spelled as on the disk: neither the link is resolved
    // nor the letter case of the question kept.
    const std::string game = prefix / "dosdevices/c:/Program Files/Velvet Orbit 4/vo4.exe";
    const struct {
        const wchar_t* path;
        std::string unix;
    } cases[] = {
        {LR"(C:\Program Files\Velvet Orbit 4\vo4.exe)", game},
        {LR"(c:\PROGRAM FILES\velvet orbit 4\VO4.EXE)", game},
        {LR"(C:\Windows\..\Program Files\.\Velvet Orbit 4\vo4.exe.)", game},
        {LR"(C:\Program Files.\Velvet Orbit 4\vo4.exe )", game},
        {LR"(C:\Program Files\Velvet Orbit 4\gone.exe)", ""},
        {LR"(D:\vo4.exe)", ""},
    };
    // Empty means nothing there: a file that is missing, or a drive, D:, with no link in
    // dosdevices.
    for (const auto& c : cases) EXPECT_EQ(platform::UnixPathIn(prefix.path(), c.path), c.unix) << c.path;
    // Unlike UnixPathIn, this hands back the Windows path, with the capitals it was asked with and
    // not those of the disk.
    EXPECT_EQ(platform::FindFileIn(prefix.path(), LR"(C:\PROGRAM FILES\Velvet Orbit 4\vo4.exe)"),
              std::optional<std::wstring>(LR"(C:\PROGRAM FILES\Velvet Orbit 4\vo4.exe)"));
    EXPECT_EQ(platform::FindFileIn(prefix.path(), LR"(C:\Program Files\Velvet Orbit 4)"), std::nullopt) << "a folder";
}

// No #arch line here: in prefixes from WritePrefix the architecture can come only from system.reg.
const std::string kUserHead = "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-1\n";

// `arch` is a whole "#arch=..." line with its line end, or empty for a prefix that doesn't say.
// Both environments are value lines in registry syntax, each with its own line end, as they are
// pasted right under their key.
void WritePrefix(const TempDir& prefix, const std::string& arch, const std::string& machineEnvironment,
                 const std::string& userEnvironment) {
    WriteFile(prefix / "system.reg",
              "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n" + arch +
                  "[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion] 1\n\"SystemRoot\"=\"C:\\\\windows\"\n\n"
                  "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion] 1\n"
                  "\"CommonFilesDir\"=\"C:\\\\Program Files\\\\Common Files\"\n"
                  "\"CommonFilesDir (x86)\"=\"C:\\\\Program Files (x86)\\\\Common Files\"\n"
                  "\"ProgramFilesDir\"=\"C:\\\\Program Files\"\n"
                  "\"ProgramFilesDir (x86)\"=\"C:\\\\Program Files (x86)\"\n\n"
                  "[System\\\\CurrentControlSet\\\\Control\\\\Session Manager\\\\Environment] 1\n" +
                  machineEnvironment);
    WriteFile(prefix / "user.reg", kUserHead + "\n[Environment] 1\n" + userEnvironment);
}

// A big user.reg is read piece by piece: wherever the key lies, whatever
// lines come before it, the same values as the whole file read at once.
TEST(WinePrefixKey, ReadsTheKeyWhereverItLiesInABigFile) {
    const std::wstring key = L"Software\\VB and VBA Program Settings\\VO4Launcher\\Settings";
    const std::string head =
        "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0\n\n#arch=win64\n";
    // Whole keys only, so the text may overshoot `bytes` by up to one key, and what follows always
    // starts on a new line.
    const auto filler = [](std::size_t bytes) {
        std::string text;
        for (int i = 0; text.size() < bytes; ++i) {
            text += "\n[Software\\\\Vendor " + std::to_string(i) + "\\\\Settings] 1797615662\n\"Value\"=\"" +
                    std::to_string(i) + "\"\n";
        }
        return text;
    };
    const std::string ours =
        "\n[Software\\\\VB and VBA Program Settings\\\\VO4Launcher\\\\Settings] 1797615664\n"
        "\"1.23\"=\"not-available\"\n\"1.24\"=\"C:\\\\Games\\\\vo4.exe\"\n";
    // After the separator's two backslashes comes \x0056, the letter V, so the path reads vb and
    // vba program settings\VO4LAUNCHER\Settings once decoded.
    const std::string escaped =  // the same key, its letters in other case and escaped
        "\n[software\\\\vb and vba program settings\\\\\\x0056O4LAUNCHER\\\\Settings] 1\n\"1.24\"=\"escaped\"\n";
    // Another key with escapes in its path and a value also named 1.24: taking it for ours would
    // add a wrong value.
    const std::string otherEscaped = "\n[Software\\\\\\x00e9t\\xe9\\\\VO4Launcher] 1\n\"1.24\"=\"not ours\"\n";
    // One line of 300 KiB, longer than any other here. It doesn't end in a backslash, so our key
    // line after it is still a key line.
    const std::string longLine = "\n[Software\\\\Long] 1\n\"Font\"=hex:" + std::string(300 << 10, '0') + "\n";
    const std::string crlf = [&] {
        std::string text;
        for (const char c : filler(150 << 10) + ours) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return text;
    }();
    // The checks after the loop use texts[3] and texts[4] by position, so new texts belong at the
    // end. In the third, 40 bytes less filler than 128 KiB plus the 88 of the head make our key
    // start just past the 128 KiB mark. The last has no such key and must give no values.
    const std::string texts[] = {
        head + ours,
        head + filler(100 << 10) + ours + filler(100 << 10),
        head + filler((128 << 10) - 40) + ours + filler(10),
        head + filler(300 << 10) + otherEscaped + filler(200 << 10) + ours,
        head + filler(200 << 10) + escaped + filler(10),
        head + longLine + ours,
        head + crlf,
        head + filler(200 << 10) + ours.substr(0, ours.size() - 1),  // no line end at the end
        "[Software\\\\VB and VBA Program Settings\\\\VO4Launcher\\\\Settings]\n\"1.24\"=\"first line\"",
        head + filler(300 << 10),
    };
    TempDir prefix;
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.size());
        WriteFile(prefix / "user.reg", text);
        const platform::PrefixKey read = platform::ReadPrefixKey(prefix.path(), key);
        EXPECT_EQ(read.read, platform::FileRead::kRead);
        const auto whole = platform::ReadRegistryKeys(text, {key}, true);
        // The whole-file reader leaves out a key it didn't find, while ReadPrefixKey gives an
        // empty list; both count as the same here.
        const auto expected = whole.count(key) != 0 ? whole.at(key) : std::vector<platform::RegistryValue>{};
        // Must stop the test on a difference, as the loop below indexes both lists by the length
        // of one.
        ASSERT_EQ(read.values.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(read.values[i].name, expected[i].name);
            EXPECT_EQ(read.values[i].data, expected[i].data);
        }
        // Only the text without a head lacks the #arch line, and it must give an empty
        // architecture.
        EXPECT_EQ(read.arch, text.rfind("WINE", 0) == 0 ? "win64" : "");
    }
    // The file's values, not an echo of the reader: two of them found.
    WriteFile(prefix / "user.reg", texts[3]);
    ASSERT_EQ(platform::ReadPrefixKey(prefix.path(), key).values.size(), 2u);
    EXPECT_EQ(platform::ReadPrefixKey(prefix.path(), key).values[1].data, L"C:\\Games\\vo4.exe");
    WriteFile(prefix / "user.reg", texts[4]);
    EXPECT_EQ(platform::ReadPrefixKey(prefix.path(), key).values.at(0).data, L"escaped");
}

TEST(WinePrefixVariables, AreWhatA32BitProgramSeesInAnyOrderOfTheLines) {
    TempDir prefix;
    // Wine writes names in order; a hand-edited file need not be.
    WritePrefix(prefix, "#arch=win64\n",
                "\"ZDRIVE\"=\"D:\"\n\"GAMEDIR\"=str(2):\"%ZDRIVE%\\\\Games\"\n"
                "\"ZEXPAND\"=str(2):\"%AFTER%\\\\x\"\n\"AFTER\"=str(2):\"%SystemRoot%\"\n",
                "\"VO4\"=str(2):\"%GAMEDIR%\\\\VO4\"\n\"windir\"=\"C:\\\\mine\"\n");
    const auto variables = platform::PrefixVariables(prefix.path());
    // Names are looked up in capitals, whatever the file's spelling: "windir" is found as WINDIR.
    // A missing one gives "(unset)", so that a check fails with a readable text instead of an
    // exception.
    const auto value = [&](const std::wstring& name) {
        const auto found = variables.find(name);
        return found == variables.end() ? std::wstring(L"(unset)") : found->second;
    };
    // In a 64-bit prefix a 32-bit program's PROGRAMFILES comes from the registry's "(x86)" value;
    // the plain value shows only as PROGRAMW6432.
    EXPECT_EQ(value(L"PROGRAMFILES"), L"C:\\Program Files (x86)");
    EXPECT_EQ(value(L"PROGRAMFILES(X86)"), L"C:\\Program Files (x86)");
    EXPECT_EQ(value(L"PROGRAMW6432"), L"C:\\Program Files");
    EXPECT_EQ(value(L"COMMONPROGRAMFILES"), L"C:\\Program Files (x86)\\Common Files");
    EXPECT_EQ(value(L"COMMONPROGRAMW6432"), L"C:\\Program Files\\Common Files");
    // Plain values first, then the expandable ones by name: AFTER comes
    // before ZEXPAND whatever the file's order.
    EXPECT_EQ(value(L"GAMEDIR"), L"D:\\Games");
    EXPECT_EQ(value(L"ZEXPAND"), L"C:\\windows\\x");
    // The user's value builds on a machine variable that is itself expanded: ZDRIVE gives D:,
    // GAMEDIR D:\Games, then VO4 D:\Games\VO4.
    EXPECT_EQ(value(L"VO4"), L"D:\\Games\\VO4");
    EXPECT_EQ(value(L"WINDIR"), L"C:\\mine");  // the user's branch comes last

    // A 32-bit prefix has one Program Files.
    TempDir win32;
    // WritePrefix still writes the "(x86)" values, so it is the #arch line that decides, not which
    // values exist.
    WritePrefix(win32, "#arch=win32\n", "", "");
    const auto variables32 = platform::PrefixVariables(win32.path());
    EXPECT_EQ(variables32.at(L"PROGRAMFILES"), L"C:\\Program Files");
    EXPECT_EQ(variables32.count(L"PROGRAMFILES(X86)"), 0u);
}

TEST(WinePrefixVariables, NoChainOfVariablesGrowsPastWindowsLimit) {
    TempDir prefix;
    // Each variable is the one before it twice, so lengths go 1000, 2000, 4000: V4 has 16000, V5
    // 32000, and V6 would need 64000. Unchecked, V30 would be about a million million characters.
    std::string chain = "\"V0\"=\"" + std::string(1000, 'x') + "\"\n";
    for (int i = 1; i <= 30; ++i) {
        const std::string before = "%V" + std::to_string(i - 1) + "%";
        chain += "\"V" + std::to_string(i) + "\"=str(2):\"" + before + before + "\"\n";
    }
    WritePrefix(prefix, "", "", chain);
    const auto variables = platform::PrefixVariables(prefix.path());
    EXPECT_EQ(variables.at(L"V4").size(), 16000u);
    EXPECT_EQ(variables.at(L"V5").size(), 32000u);
    // Past the limit a variable is not set at all; none is longer.
    EXPECT_EQ(variables.count(L"V6"), 0u);
    // From V7 on no exact length is expected, only that whatever is set keeps to the limit.
    for (const auto& [name, text] : variables) EXPECT_LE(text.size(), platform::kMaxExpandedLength) << name;
}

// The program is quoted even without a blank in it; an argument only when it has a blank or is
// empty, as it would vanish otherwise. A quote gets a backslash, and backslashes right before it
// are doubled: a\"b becomes a\\\"b. Backslashes at the end are doubled only inside quotes, where
// they would escape the closing one: "x y\\", but plain end\.
TEST(WinePrefixLine, IsTheLineWinesLoaderBuilds) {
    const struct {
        std::vector<std::wstring> arguments;
        const wchar_t* line;
    } cases[] = {
        {{LR"(C:\Games\vo4.exe)", L"-connect", L"h:1", L"-password="},
         LR"("C:\Games\vo4.exe" -connect h:1 -password=)"},
        {{LR"(C:\vo4.exe)", L"a b", L"", L"q\"t", L"end\\"}, LR"("C:\vo4.exe" "a b" "" q\"t end\)"},
        {{LR"(C:\vo4.exe)", L"a\\\"b", L"x y\\"}, LR"("C:\vo4.exe" a\\\"b "x y\\")"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::WineCommandLine(c.arguments), c.line);
}

}  // namespace
