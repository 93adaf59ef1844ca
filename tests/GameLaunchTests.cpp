/*
 * Checks that a launch request ends in either a started game or a message to the user, with a fake
 * platform recording what happens. Tests store a path under a version key, set up a failure if one
 * is wanted, launch, and then read the recorded starts, messages and reports. That record is
 * shared by the whole program, so it has to be cleared before each scenario, including each row of
 * a table. The last tests go through RunProgram, where an exception that escapes becomes exit code
 * 1 and a report.
 */
#include <gtest/gtest.h>

#include <new>

#include "Messages.h"
#include "fake/FakePlatform.h"
#include "mdlLauncher.h"
#include "platform/Platform.h"
#include "platform/Program.h"

namespace {

namespace messages = mdlLauncher::messages;

class GameLaunch : public testing::Test {
protected:
    void SetUp() override { fake::Reset(); }
    // Availability is read again after the setting is written, so that the launch that follows
    // works from the new value.
    static void Install(const std::wstring& key, const std::wstring& path) {
        fake::SetLauncherSetting(key, path);
        mdlLauncher::ReadVersionAvailability();
    }
    static void Launch(bool use124, const std::wstring& password = L"pw") {
        mdlLauncher::LaunchGame(L"play.example.net", L"2302", use124, password);
    }
    // The one message shown; an empty one, after a failure, when there was
    // not exactly one.
    static fake::Message OnlyMessage() {
        const auto& messages = fake::State().messages;
        // These are EXPECT checks because the fatal ASSERT forms return without a value, which
        // does not compile in a function that returns a message.
        EXPECT_EQ(messages.size(), 1u);
        EXPECT_TRUE(fake::State().starts.empty());
        return messages.size() == 1 ? messages[0] : fake::Message{};
    }
};

TEST_F(GameLaunch, AVersionThatIsNotInstalledIsNotReplacedByTheOther) {
    struct Case {
        const wchar_t* installed;  // key, or nullptr for none
        bool use124;
        std::wstring prompt;
    };
    // Each row leaves the requested version out. With only 1.23 stored and 1.24 requested, the
    // prompt must name 1.24 and nothing may start.
    const Case cases[] = {
        {L"1.23", true, messages::NoSuchVersion(L"1.24")},
        {nullptr, true, messages::NoSuchVersion(L"1.24")},
        {L"1.24", false, messages::NoSuchVersion(L"1.23")},
        {nullptr, false, messages::NoSuchVersion(L"1.23")},
    };
    for (const Case& c : cases) {
        // The fixture runs SetUp once per test, not per row. Without this call the second row
        // would find two messages and OnlyMessage would fail.
        SetUp();
        if (c.installed != nullptr) Install(c.installed, L"/games/vo4");
        Launch(c.use124);
        // OnlyMessage returns by value; binding the result to a const reference keeps it alive
        // until the end of the loop body.
        const fake::Message& message = OnlyMessage();
        EXPECT_EQ(message.prompt, c.prompt);
        EXPECT_EQ(message.style, 0x40u);
        EXPECT_EQ(message.title, messages::kErrorTitle);
    }
}

TEST_F(GameLaunch, StartsTheRequestedVersionWithTheConnectOptions) {
    Install(L"1.23", L"C:\\Games\\VO4 1.23\\vo4.exe");
    Install(L"1.24", L"C:\\Games\\VO4\\vo4.exe");
    // Both versions are installed, so only the flag decides: false must give the 1.23 path in
    // starts[0], true the 1.24 path in starts[1].
    Launch(false);
    Launch(true, L"");
    ASSERT_EQ(fake::State().starts.size(), 2u);
    // The stored path goes in unchanged, blanks and all.
    EXPECT_EQ(fake::State().starts[0].commandLine,
              L"C:\\Games\\VO4 1.23\\vo4.exe -connect play.example.net:2302 -password=pw");
    EXPECT_EQ(fake::State().starts[1].commandLine,
              L"C:\\Games\\VO4\\vo4.exe -connect play.example.net:2302 -password=");
    EXPECT_EQ(fake::State().starts[1].windowStyle, 1);
    // The platform is given the stored command as it was read, and the
    // game's arguments apart, each one word.
    EXPECT_EQ(fake::State().starts[0].game.text, L"C:\\Games\\VO4 1.23\\vo4.exe");
    EXPECT_EQ(fake::State().starts[0].game.key, L"1.23");
    EXPECT_EQ(fake::State().starts[1].game.text, L"C:\\Games\\VO4\\vo4.exe");
    EXPECT_EQ(fake::State().starts[1].arguments,
              (std::vector<std::wstring>{L"-connect", L"play.example.net:2302", L"-password="}));
    EXPECT_TRUE(fake::State().messages.empty());
}

// Having the key is what counts, not the text under it. Nothing precedes the separating blank, so
// the expected command line begins with one.
TEST_F(GameLaunch, AnEmptyStoredPathStillCountsAsInstalled) {
    Install(L"1.24", L"");
    Launch(true);
    ASSERT_EQ(fake::State().starts.size(), 1u);
    EXPECT_EQ(fake::State().starts[0].commandLine, L" -connect play.example.net:2302 -password=pw");
}

TEST_F(GameLaunch, AMissingExecutableSendsTheUserBackToTheInstaller) {
    Install(L"1.24", L"/gone");
    // Number 53 is the case with a prompt of its own; the other numbers tried in the next test are
    // shown with their descriptions.
    fake::State().startFailure = platform::RuntimeError{53, L"File not found"};
    Launch(true);
    const fake::Message& message = OnlyMessage();
    EXPECT_EQ(message.prompt, messages::kGameGone);
    EXPECT_EQ(message.style, 0x40u);
    EXPECT_EQ(message.title, messages::kErrorTitle);
}

TEST_F(GameLaunch, AnyOtherFailureShowsItsNumberAndDescriptionUnderTheApplicationsTitle) {
    enum class Thrown { kRuntimeError, kBadAlloc, kForeign };
    struct Case {
        // Used only by rows that throw a RuntimeError; the other rows leave it blank and name the
        // expected translation in shown.
        platform::RuntimeError failure;
        Thrown thrown;
        platform::RuntimeError shown;
    };
    // A RuntimeError keeps its number and text, so 70 stays 70. Exceptions without a number are
    // given one: bad_alloc becomes 7 and a foreign type 51.
    const Case cases[] = {
        {{70, L"Permission denied"}, Thrown::kRuntimeError, {70, L"Permission denied"}},
        {{5, L"Exec format error"}, Thrown::kRuntimeError, {5, L"Exec format error"}},
        {{}, Thrown::kBadAlloc, {7, L"Out of memory"}},
        {{}, Thrown::kForeign, {51, L"Internal error"}},
    };
    for (const Case& c : cases) {
        SetUp();
        Install(L"1.23", L"/games/vo4");
        fake::State().startThrowsBadAlloc = c.thrown == Thrown::kBadAlloc;
        fake::State().startThrowsForeign = c.thrown == Thrown::kForeign;
        if (c.thrown == Thrown::kRuntimeError) fake::State().startFailure = c.failure;
        Launch(false);
        const fake::Message& message = OnlyMessage();
        EXPECT_EQ(message.prompt, messages::RunTimeError(c.shown));
        // Style 0 and an empty title set these messages apart from the launcher's own, which use
        // 0x40 and kErrorTitle.
        EXPECT_EQ(message.style, 0u);
        EXPECT_EQ(message.title, L"");
    }
}

TEST_F(GameLaunch, AHostThatWouldReadAsAnOptionIsRefused) {
    Install(L"1.24", L"/games/vo4");
    // The version is installed, so the refusal comes from the host. Placed after -connect, a host
    // with a leading dash could be taken for another option.
    mdlLauncher::LaunchGame(L"-exec", L"evil", true, L"");
    const fake::Message& message = OnlyMessage();
    EXPECT_EQ(message.prompt, messages::RunTimeError(platform::StandardError(platform::kInvalidArgument)));
    EXPECT_EQ(message.style, 0u);
}

TEST_F(GameLaunch, ADecodedNulIsRefusedAndNothingStarts) {
    Install(L"1.24", L"/games/vo4");
    // This goes through Main because the %00 must first be decoded from the link. OnlyMessage also
    // checks that no start was recorded.
    fake::State().argumentText = L"vo4://se%00cret@play.example.net/1.24";
    mdlLauncher::Main();
    const fake::Message& message = OnlyMessage();
    EXPECT_EQ(message.prompt, messages::RunTimeError(platform::StandardError(platform::kInvalidArgument)));
}

TEST_F(GameLaunch, AFailureWhileReportingGoesOnToMainAndEndsTheProgram) {
    Install(L"1.24", L"/games/vo4");
    fake::State().startFailure = platform::RuntimeError{53, L"File not found"};
    fake::State().messageFailure = platform::RuntimeError{7, L"Out of memory"};
    // The start fails with 53, then showing that message fails with 7, and the second exception
    // leaves LaunchGame.
    EXPECT_THROW(Launch(true), platform::RuntimeError);

    // There is no reset here, so both failures still apply to the run through Main. The one report
    // carries 7, the later failure, not 53.
    fake::State().argumentText = L"vo4://h/1.24";
    EXPECT_EQ(platform::RunProgram(mdlLauncher::Main), 1);
    ASSERT_EQ(fake::State().reports.size(), 1u);
    EXPECT_EQ(fake::State().reports[0].number, 7);
}

// This is a plain TEST without the fixture, so it has to clear the fake's state itself.
TEST(RunProgram, AnyExceptionEndsInTheReportNeverInAnAbort) {
    fake::Reset();
    EXPECT_EQ(platform::RunProgram([] { throw 42; }), 1);
    EXPECT_EQ(platform::RunProgram([] { throw std::bad_alloc(); }), 1);
    ASSERT_EQ(fake::State().reports.size(), 2u);
    EXPECT_EQ(fake::State().reports[0].number, 51);
    EXPECT_EQ(fake::State().reports[0].description, L"Internal error");
    EXPECT_EQ(fake::State().reports[1].number, 7);
    // Not even when the report itself fails.
    fake::State().reportFailure = true;
    EXPECT_EQ(platform::RunProgram([] { throw 42; }), 1);
}

}  // namespace
