// `vo4launcher --check`'s versions follow the version table: one entry per
// row, in its order, read from a real settings.ini; a third row in a table
// of the test's own is read, planned and shown as the shipped two are.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "mdlLauncher.h"
#include "platform/posix/Check.h"
#include "posix/TestSupport.h"

namespace {

bool haveVersion125 = false;
constexpr mdlLauncher::GameVersion kThreeVersions[] = {
    mdlLauncher::kVersion123,
    mdlLauncher::kVersion124,
    {L"1.25", L"25", L"1.25", &haveVersion125},
};

class CheckVersions : public testing::Test {
protected:
    posixtest::TempDir home_;
    posixtest::ScopedEnv homeEnv_{"HOME", home_.path()};
    posixtest::ScopedEnv config_{"XDG_CONFIG_HOME", home_ / "config"};
    posixtest::ScopedEnv data_{"XDG_DATA_HOME", home_ / "data"};
    const std::string game_ = home_ / "vo4-125";

    void SetUp() override {
        posixtest::WriteFile(game_, posixtest::ReadFile(GAME_STANDIN), 0755);
        posixtest::WriteFile(home_ / "config/VO4Launcher/settings.ini",
                             "[Settings]\n1.23=not-available\n1.25=\"" + game_ + "\"\n");
    }
};

TEST_F(CheckVersions, EachRowOfTheTableIsCheckedInItsOrder) {
    const std::vector<platform::VersionCheck> three = platform::CheckVersions(kThreeVersions);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[0].version, "1.23");
    EXPECT_FALSE(three[0].installed);
    EXPECT_EQ(three[0].reason, "not-installed");
    EXPECT_EQ(three[0].problem, "not installed: its setting is \"not-available\" or missing");
    EXPECT_EQ(three[1].version, "1.24");
    EXPECT_FALSE(three[1].installed);
    EXPECT_EQ(three[2].version, "1.25");
    EXPECT_TRUE(three[2].installed);
    EXPECT_EQ(three[2].route, "settings.ini");
    EXPECT_EQ(three[2].stored, "\"" + game_ + "\"");
    EXPECT_TRUE(three[2].wouldStart) << three[2].problem;
    EXPECT_EQ(three[2].plan.program, game_);
    EXPECT_TRUE(haveVersion125);

    // What a person and a script read name it as the others.
    const std::string text = platform::CheckText({}, three);
    EXPECT_NE(text.find("\n  1.25: would start\n"), std::string::npos) << text;
    const nlohmann::json json = nlohmann::json::parse(platform::CheckJson({}, three));
    ASSERT_EQ(json["versions"].size(), 3u);
    EXPECT_EQ(json["versions"][2]["version"], "1.25");
    EXPECT_EQ(json["versions"][2]["wouldStart"], true);
    platform::LinksCheck reached;
    reached.reachUs = true;
    EXPECT_EQ(platform::CheckStatus(reached, three), 0);

    // The shipped table knows two versions, whatever the settings hold.
    const std::vector<platform::VersionCheck> shipped = platform::CheckVersions();
    ASSERT_EQ(shipped.size(), 2u);
    EXPECT_EQ(shipped[0].version, "1.23");
    EXPECT_EQ(shipped[1].version, "1.24");
    EXPECT_EQ(platform::CheckStatus(reached, shipped), 1);
}

}  // namespace
