// Starting a program: the search of PATH, what the started game inherits,
// and the one answer to why a start failed.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "GameStartOf.h"
#include "platform/Platform.h"
#include "platform/RuntimeError.h"
#include "platform/Utf8.h"
#include "posix/ProcessStartFixture.h"
#include "posix/TestSupport.h"

namespace {

using namespace starttest;
using posixtest::WaitForRecord;
using posixtest::WriteFile;
using Args = std::vector<std::string>;

// Starts a stored command as settings.ini's, the game's arguments after it.
void Start(const std::wstring& stored,
           const std::vector<std::wstring>& arguments = {L"-connect", L"h:1", L"-password="}) {
    platform::StartProcess(testlinks::GameStartOf(stored, arguments, {L"h", L"1", L""}), 1);
}

TEST_F(PosixProcessStart, TheGameInheritsNoIgnoredOrBlockedSignals) {
    // As if started from nohup, or from a service that blocks signals.
    struct sigaction ignore = {};
    struct sigaction oldInt = {};
    struct sigaction oldHup = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGHUP, &ignore, &oldHup);
    sigset_t block, oldMask;
    sigemptyset(&block);
    sigaddset(&block, SIGTERM);
    sigaddset(&block, SIGUSR1);
    sigprocmask(SIG_BLOCK, &block, &oldMask);
    Start(L"\"" + platform::FromUtf8(GAME_STANDIN) + L"\"");
    sigprocmask(SIG_SETMASK, &oldMask, nullptr);
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGHUP, &oldHup, nullptr);

    ASSERT_FALSE(WaitForRecord(record_).empty());
    const std::string signals = posixtest::ReadFile(record_ + ".signals");
    const auto mask = [&](const std::string& name) {
        const auto at = signals.find(name + ":\t");
        return at == std::string::npos ? ~0ULL : std::stoull(signals.substr(at + name.size() + 2, 16), nullptr, 16);
    };
    // Signals 32 and 33 are the C library's own: glibc's spawn leaves them
    // ignored and every glibc program takes them back at start.
    const unsigned long long libcOwn = 3ULL << 31;
    EXPECT_EQ(mask("SigIgn") & ~libcOwn, 0u) << signals;
    EXPECT_EQ(mask("SigBlk"), 0u) << signals;
}

TEST_F(PosixProcessStart, FindsABareNameOnPathAsWindowsWould) {
    // A Windows game under Wine: 1.24=wine "C:\Games\VO4\vo4.exe"
    TempDir tools;
    const std::string bin = posixtest::WineBuildBin(tools / "wine-build");
    WriteFile(bin + "/wine", posixtest::ReadFile(GAME_STANDIN), 0755);
    WriteFile(bin + "/vo4-not-executable", "#!/bin/sh\n", 0644);
    ScopedEnv path("PATH", "/nonexistent::" + bin);
    Start(LR"(wine "C:\Games\VO4\vo4.exe")");
    EXPECT_EQ(WaitForRecord(record_), (Args{"wine", "C:\\Games\\VO4\\vo4.exe", "-connect", "h:1", "-password="}));

    // A bare name with more words after it is Wine or another runner, not
    // the game's own file: when it is missing, the message names it.
    const struct {
        const wchar_t* line;
        int number;
        const wchar_t* description;
        const char* code;
    } failures[] = {
        // One bare word is the game itself, as on Windows.
        {L"vo4-nowhere", 53, L"File not found", "file-not-found"},
        {L"vo4-nowhere --windowed", 5, L"vo4-nowhere: command not found", "command-not-found"},
        {LR"(wine64 "C:\Games\VO4\vo4.exe")", 5, L"wine64: command not found", "command-not-found"},
        {L"vo4-not-executable", 70, L"Permission denied", "permission-denied"},
    };
    for (const auto& c : failures) {
        try {
            Start(c.line);
            ADD_FAILURE() << "started";
        } catch (const platform::RuntimeError& error) {
            EXPECT_EQ(error.number, c.number) << testing::PrintToString(c.line);
            EXPECT_EQ(error.description, c.description);
            EXPECT_STREQ(platform::CodeOf(error), c.code);
        }
    }
}

TEST_F(PosixProcessStart, RaisesTheNumberThatTheLogicReports) {
    WriteFile(dir_ / "not-executable", "#!/bin/sh\n", 0644);
    WriteFile(dir_ / "garbage", "\x01\x02\x03garbage", 0755);
    WriteFile(dir_ / "no-interpreter", "#!/nonexistent/interpreter\n", 0755);
    struct Case {
        std::string line;
        int number;
        std::wstring description;
        const char* code;
        std::vector<std::wstring> arguments = {L"-connect", L"h:1", L"-password="};
    };
    const Case cases[] = {
        {"\"" + dir_ / "missing" + "\"", 53, L"File not found", "file-not-found"},
        {"/etc/hostname/below-a-file", 53, L"File not found", "file-not-found"},
        {"", 53, L"File not found", "file-not-found"},
        {"", 53, L"File not found", "file-not-found", {}},
        {"\"" + dir_ / "not-executable" + "\"", 70, L"Permission denied", "permission-denied"},
        {"\"" + dir_.path() + "\"", 70, L"Permission denied", "permission-denied"},
        {"\"" + dir_ / "garbage" + "\"", 5, L"Exec format error", "not-a-program"},
        // The file is there; what is missing is not the game, and is named.
        {"\"" + dir_ / "no-interpreter" + "\"", 5, L"/nonexistent/interpreter: No such file or directory",
         "interpreter-missing"},
    };
    for (const Case& c : cases) {
        try {
            Start(platform::FromUtf8(c.line), c.arguments);
            ADD_FAILURE() << "started " << c.line;
        } catch (const platform::RuntimeError& error) {
            EXPECT_EQ(error.number, c.number) << c.line;
            EXPECT_EQ(error.description, c.description) << c.line;
            EXPECT_STREQ(platform::CodeOf(error), c.code) << c.line;
        }
    }
}

}  // namespace
