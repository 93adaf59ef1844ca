// The texts the launcher shows, as players and support know them: every
// other test takes them from the messages module, so they are pinned here.
#include <gtest/gtest.h>

#include "Messages.h"

namespace {

namespace messages = mdlLauncher::messages;

TEST(Messages, AreTheTextsPlayersKnow) {
    const struct {
        std::wstring shown;
        const wchar_t* text;
    } cases[] = {
        {messages::kErrorTitle, L"VO4 Launcher - Error"},
        {messages::kNoLink,
         L"Please use a vo4:// link for VO4 Launcher, if you simply try to run this .exe file, nothing special "
         L"would happen"},
        {messages::NoSuchVersion(L"1.23"), L"You don't have this VO4 version (1.23)"},
        {messages::NoSuchVersion(L"1.24"), L"You don't have this VO4 version (1.24)"},
        {messages::kGameGone,
         L"The Velvet Orbit 4 .exe file doesn't exist anymore\r\nIf you moved or renamed it, please re-install it "
         L"using the installer"},
        {messages::RunTimeError({5, L"Invalid procedure call or argument"}),
         L"Run-Time Error5\r\nInvalid procedure call or argument"},
        {messages::RunTimeError({70, L"Permission denied"}), L"Run-Time Error70\r\nPermission denied"},
    };
    for (const auto& [shown, text] : cases) EXPECT_EQ(shown, text);
}

}  // namespace
