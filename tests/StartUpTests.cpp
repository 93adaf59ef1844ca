/*
 * Runs the launcher's entry point against the fake platform, from the raw argument text to the
 * recorded message, start or error report. A run reads the settings, strips the quotes, then
 * either asks for a link or parses it and starts the chosen version. The fake gathers what happens
 * in one shared state, so a test that runs the launcher more than once resets it in between.
 */
#include <gtest/gtest.h>

#include "Messages.h"
#include "fake/FakePlatform.h"
#include "mdlLauncher.h"
#include "platform/Platform.h"
#include "platform/Program.h"

namespace {

namespace messages = mdlLauncher::messages;

// Both versions are installed, under different paths, so the command line that was started tells
// which one was chosen.
class StartUp : public testing::Test {
protected:
    void SetUp() override {
        fake::Reset();
        fake::SetLauncherSetting(L"1.23", L"C:\\VO4 123\\vo4.exe");
        fake::SetLauncherSetting(L"1.24", L"C:\\VO4\\vo4.exe");
    }
    // Goes through RunProgram rather than calling Main directly, so an error that Main lets out
    // comes back as an exit code and a report.
    static int Run(const std::wstring& argumentText) {
        fake::State().argumentText = argumentText;
        return platform::RunProgram(mdlLauncher::Main);
    }
};

TEST_F(StartUp, WithoutALinkReadsTheSettingsThenAsksForOneAndLaunchesNothing) {
    for (const wchar_t* text : {L"", L"\"\"", L"\"", L"\"\"\"\""}) {
        // The framework calls this once per test; calling it again for each text empties the
        // recorded messages and settings reads, which are compared as whole lists below.
        SetUp();
        EXPECT_EQ(Run(text), 0);
        EXPECT_EQ(fake::State().settingsRead, (std::vector<std::wstring>{L"1.23", L"1.24"}));
        EXPECT_TRUE(mdlLauncher::HaveVersion123);
        EXPECT_TRUE(mdlLauncher::HaveVersion124);
        ASSERT_EQ(fake::State().messages.size(), 1u);
        EXPECT_EQ(fake::State().messages[0].prompt, messages::kNoLink);
        EXPECT_EQ(fake::State().messages[0].style, 0x40u);
        EXPECT_EQ(fake::State().messages[0].title, messages::kErrorTitle);
        EXPECT_TRUE(fake::State().starts.empty());
    }
}

// Quotes go wherever they stand, even inside the password or before the port: se"cr"et becomes
// "secret". A quote meant for the password has to arrive as "%22", which is decoded after this
// step.
TEST_F(StartUp, RemovesEveryQuoteBeforeTakingTheLinkApart) {
    const wchar_t* const sameLink[] = {
        L"vo4://secret@play.example.net:2302/1.24",
        L"\"vo4://secret@play.example.net:2302/1.24\"",
        L"\"vo4://se\"cr\"et@play.example.net:\"2302/1.24\"\"",
    };
    for (const wchar_t* text : sameLink) {
        SetUp();
        EXPECT_EQ(Run(text), 0);
        ASSERT_EQ(fake::State().starts.size(), 1u) << text;
        EXPECT_EQ(fake::State().starts[0].commandLine,
                  L"C:\\VO4\\vo4.exe -connect play.example.net:2302 -password=secret");
        EXPECT_EQ(fake::State().starts[0].windowStyle, 1);
        EXPECT_TRUE(fake::State().messages.empty());
    }
}

TEST_F(StartUp, SetsTheVersionFlagOfTheRequest) {
    Run(L"vo4://h/1.23");
    EXPECT_FALSE(mdlLauncher::UseVersion124);
    ASSERT_EQ(fake::State().starts.size(), 1u);
    EXPECT_EQ(fake::State().starts[0].commandLine, L"C:\\VO4 123\\vo4.exe -connect h:10052 -password=");
    SetUp();
    Run(L"vo4://h/1.24");
    EXPECT_TRUE(mdlLauncher::UseVersion124);
    // What the player sees of it: the other version starts.
    ASSERT_EQ(fake::State().starts.size(), 1u);
    EXPECT_EQ(fake::State().starts[0].commandLine, L"C:\\VO4\\vo4.exe -connect h:10052 -password=");
}

// Each text is run twice: straight through Main, to see the error leave it, and through
// RunProgram, to see it become exit code 1 and one report. The quoted space loses its quotes and
// leaves one character, which is not empty and so counts as a link too short for its scheme: error
// 5, not the request for a link.
TEST_F(StartUp, AMalformedLinkReachesTheEntryPointUnhandled) {
    struct Case {
        const wchar_t* text;
        int number;
    };
    for (const Case& c :
         {Case{L"vo4://play.example.net", 9}, Case{L"vo4:", 5}, Case{L"\" \"", 5}, Case{L"vo4://", 9}}) {
        SetUp();
        fake::State().argumentText = c.text;
        try {
            mdlLauncher::Main();
            ADD_FAILURE() << "Main returned for " << c.text;
        } catch (const platform::RuntimeError& error) {
            EXPECT_EQ(error.number, c.number);
        }
        SetUp();
        EXPECT_EQ(Run(c.text), 1);
        ASSERT_EQ(fake::State().reports.size(), 1u);
        EXPECT_EQ(fake::State().reports[0].number, c.number);
        EXPECT_TRUE(fake::State().starts.empty());
        EXPECT_TRUE(fake::State().messages.empty());
    }
}

TEST(FormatUnhandledReport, GivesNumberAndDescription) {
    EXPECT_EQ(platform::FormatUnhandledReport({9, L"Subscript out of range"}),
              L"Run-time error '9':\r\n\r\nSubscript out of range");
}

}  // namespace
