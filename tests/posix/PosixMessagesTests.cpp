// The POSIX services' texts and codes, as players, support and scripts know
// them: the services form them in one module, so they are pinned here.
#include <gtest/gtest.h>

#include <cerrno>
#include <regex>
#include <set>
#include <string>

#include "platform/PlatformMessages.h"
#include "platform/posix/PosixMessages.h"

namespace {

namespace messages = platform::messages;

// Runs in two passes. The table compares each message function's result with its number, code and
// description; the list of reasons then checks the codes themselves. The two are tied together at
// the end, so a code used in the table must also stand in that list.
TEST(PosixMessages, AreTheTextsAndCodesPlayersAndScriptsKnow) {
    // The literal text of this remedy is pinned by the first runner row below. The Proton row
    // appends this copy instead, widened character by character, which works because the text is
    // plain ASCII.
    const std::string remedy = messages::kRunnerGoneRemedy;
    // Rows sharing a reason differ in the form of the text. SystemSays puts "path: " before the
    // system's words, and with an empty path leaves that off: ENOEXEC with "" gives just "Exec
    // format error". CommandNeededFor adds ": " and a remedy when it is given one, and ends at the
    // closing bracket otherwise.
    const struct {
        platform::RuntimeError failure;
        // The reason decides this number: 70 for kNotRunnable, 5 for the other rows.
        int number;
        const char* code;
        std::wstring description;
    } cases[] = {
        {messages::CommandNotFound("wine"), 5, "command-not-found", L"wine: command not found"},
        {messages::CommandNeededFor("flatpak", "/p", "Bottles (Flatpak), /b/bottle.yml"), 5, "command-not-found",
         L"flatpak: command not found, needed for the Wine prefix /p (Bottles (Flatpak), /b/bottle.yml)"},
        {messages::CommandNeededFor("umu-run", "/p", "Lutris (Flatpak), /l.yml", messages::kInstallUmuRemedy), 5,
         "command-not-found",
         L"umu-run: command not found, needed for the Wine prefix /p (Lutris (Flatpak), /l.yml): install "
         L"umu-launcher on this system, or start the game from Lutris"},
        {messages::SystemSays(messages::kProgramMissing, "/opt/wine/bin/wine", ENOENT), 5, "program-missing",
         L"/opt/wine/bin/wine: No such file or directory"},
        {messages::SystemSays(messages::kInterpreterMissing, "/usr/bin/python9", ENOENT), 5, "interpreter-missing",
         L"/usr/bin/python9: No such file or directory"},
        {messages::SystemSays(messages::kNotAProgram, "/opt/wine/bin", EISDIR), 5, "not-a-program",
         L"/opt/wine/bin: Is a directory"},
        {messages::SystemSays(messages::kNotRunnable, "/opt/wine/bin/wine", EACCES), 70, "not-runnable",
         L"/opt/wine/bin/wine: Permission denied"},
        {messages::SystemSays(messages::kNotAProgram, "", ENOEXEC), 5, "not-a-program", L"Exec format error"},
        {messages::SystemSays(messages::kSpawnFailed, "", E2BIG), 5, "spawn-failed", L"Argument list too long"},
        {messages::RunnerGone("/p", "runner", "/r/bin/wine", "Lutris, /l.yml", messages::kRunnerGoneRemedy), 5,
         "runner-missing",
         L"Wine prefix /p: its runner /r/bin/wine is gone (Lutris, /l.yml): install it again in that manager or "
         L"choose another one there for the game, or name a Wine with wine= under [Wine] in settings.ini"},
        {messages::RunnerGone("/p", "Proton", "(not recorded)", "Steam, /s", messages::kRunnerGoneRemedy), 5,
         "runner-missing",
         L"Wine prefix /p: its Proton (not recorded) is gone (Steam, /s)" + std::wstring(remedy.begin(), remedy.end())},
        {messages::RunnerGone("/p", "umu-run", "/f/umu-run", "Faugus Launcher, /g.json", messages::kFetchUmuRemedy), 5,
         "runner-missing",
         L"Wine prefix /p: its umu-run /f/umu-run is gone (Faugus Launcher, /g.json): start the game once from the "
         L"manager, which fetches it"},
        {messages::ArchMismatch("/p", "win64", "PlayOnLinux, /p/playonlinux.cfg", "win32"), 5, "arch-mismatch",
         L"Wine prefix /p is win64, but PlayOnLinux, /p/playonlinux.cfg says win32"},
        {messages::WineInSandbox(messages::WineInSandboxText("/p", "Lutris (Flatpak), /l.yml", "system")), 5,
         "wine-in-sandbox",
         L"Wine prefix /p: Lutris (Flatpak), /l.yml runs it with the Wine inside its sandbox (system); choose one of "
         L"Lutris' own Wine versions for the game"},
        {messages::LibraryMissing("libyaml-0.so.2"), 5, "library-missing",
         L"libyaml-0.so.2: cannot be loaded, needed to read the prefix managers' YAML files (install libyaml)"},
        {messages::PrefixNotAbsolute("games/pfx"), 5, "prefix-not-absolute",
         L"Wine prefix games/pfx: not an absolute folder (/\u2026 or ~/\u2026)"},
        {messages::PrefixMissing("/p"), 5, "prefix-missing", L"Wine prefix /p: no such folder"},
        {messages::RegistryMissing("/p"), 5, "registry-missing", L"Wine prefix /p: no user.reg in it"},
        {messages::RegistryTooLarge("/p"), 5, "registry-too-large", L"/p/user.reg: larger than 64 MiB, not read"},
        {messages::RegistryUnreadable("/p"), 5, "registry-unreadable", L"/p/user.reg: cannot be read"},
    };
    // A set, because a code may come from several rows: command-not-found stands in three of them
    // and is looked up once at the end.
    std::set<std::string> codes;
    for (const auto& c : cases) {
        // Names the row's code in a failure. Rows with the same code are then told apart by the
        // description that is printed.
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.failure.number, c.number);
        // Both sides are C strings, so the characters are compared; EXPECT_EQ would compare the
        // two addresses.
        EXPECT_STREQ(platform::CodeOf(c.failure), c.code);
        EXPECT_EQ(c.failure.description, c.description);
        codes.insert(c.code);
    }
    // Every reason has a code of its own, a short identifier a script can
    // match; no number's own code is taken by a reason.
    const platform::FailureReason reasons[] = {
        messages::kCommandNotFound,   messages::kProgramMissing,    messages::kInterpreterMissing,
        messages::kNotAProgram,       messages::kNotRunnable,       messages::kSpawnFailed,
        messages::kRunnerMissing,     messages::kArchMismatch,      messages::kWineInSandbox,
        messages::kLibraryMissing,    messages::kPrefixNotAbsolute, messages::kPrefixMissing,
        messages::kRegistryMissing,   messages::kRegistryTooLarge,  messages::kRegistryUnreadable,
        messages::kLinkTextNotSimple, messages::kLineTooLong,
    };
    // Grows as the loop runs, so each reason is compared with those before it.
    std::set<std::string> distinct;
    for (const platform::FailureReason& reason : reasons) {
        // regex_match must cover the whole code: lower-case words joined by single hyphens.
        // "not-a-program" passes; a capital, a digit, a blank, a doubled hyphen or one at either
        // end fails.
        EXPECT_TRUE(std::regex_match(reason.code, std::regex("[a-z]+(-[a-z]+)*"))) << reason.code;
        // insert reports false in `second` when the code is already there, so a duplicate is named
        // at the reason that repeats it.
        EXPECT_TRUE(distinct.insert(reason.code).second) << reason.code;
        // A script that matches "file-not-found" must be able to rely on it meaning plain error
        // 53. The next test pins the codes of these same six numbers.
        for (const int number : {5, 7, 9, 51, 53, 70})
            EXPECT_STRNE(reason.code, platform::CodeOf(platform::StandardError(number)));
    }
    // Holds the count to the length of the array, seventeen reasons and seventeen different codes.
    EXPECT_EQ(distinct.size(), std::size(reasons));
    // Catches a reason that has a row in the table but was left out of the list above, where its
    // code would escape the checks on form and uniqueness. The reverse is allowed:
    // link-text-not-simple and line-too-long have no row there and are covered by the next test.
    for (const std::string& code : codes) EXPECT_EQ(distinct.count(code), 1u) << code;
}

// CodeOf has two sources. An error made from a bare number answers with that number's code; one
// made with a reason answers with the reason's, even where the number is the same: 5 alone is
// "invalid-argument", and 5 raised for kLineTooLong is "line-too-long".
TEST(PosixMessages, TheNumbersOwnCodesAndTheSharedReasons) {
    const struct {
        platform::RuntimeError failure;
        const char* code;
    } cases[] = {
        {platform::StandardError(5), "invalid-argument"},
        {platform::StandardError(7), "out-of-memory"},
        {platform::StandardError(9), "subscript-out-of-range"},
        {platform::StandardError(51), "internal-error"},
        {platform::StandardError(53), "file-not-found"},
        {platform::StandardError(70), "permission-denied"},
        {platform::Failure(messages::kLinkTextNotSimple, L"x"), "link-text-not-simple"},
        {platform::Failure(messages::kLineTooLong, L"x"), "line-too-long"},
    };
    // The L"x" given to Failure is filler, since descriptions are not compared here.
    for (const auto& c : cases) EXPECT_STREQ(platform::CodeOf(c.failure), c.code);
    // Raised with the number's own description and the reason's code.
    try {
        // Takes a reason without a text, unlike Failure above, so the description has to come from
        // the number.
        platform::RaiseError(messages::kLineTooLong);
    } catch (const platform::RuntimeError& error) {
        // No number is passed in the call; the 5 belongs to the reason.
        EXPECT_EQ(error.number, 5);
        // Compared with StandardError(5) and not with a literal, so this holds whatever the
        // wording for 5 is.
        EXPECT_EQ(error.description, platform::StandardError(5).description);
        EXPECT_STREQ(platform::CodeOf(error), "line-too-long");
    }
}

// These are pieces of longer messages and are narrow strings, even where the argument is wide.
TEST(PosixMessages, TheChecksPhrasesHaveOneSpelling) {
    EXPECT_EQ(messages::NotInstalled(L"not-available"), "not installed: its setting is \"not-available\" or missing");
    EXPECT_EQ(messages::MayNotBeRun("/g/vo4"), "/g/vo4: may not be run (not executable)");
    EXPECT_EQ(messages::StoredProgramNotThere(L"File not found"), "the stored program is not there (File not found)");
    // The leading comma and blank belong to the constant: it is joined straight onto the words
    // before it. The same holds for the two below, the last of which begins with a semicolon.
    EXPECT_STREQ(messages::kNotThere, ", which is not there");
    EXPECT_STREQ(messages::kNotThisProgram, ", which is not this program");
    EXPECT_STREQ(messages::kReinstallOrRemoveCopy, "; reinstall the package, or remove that file if it is a copy");
}

}  // namespace
