// Games that PlayOnLinux installed, started as it starts them (see
// PrefixManagerFixture.h).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "posix/PrefixManagerFixture.h"
#include "posix/ShownText.h"

namespace {

using namespace managertest;

TEST_F(PrefixManagers, PlayOnLinuxWithItsWineVersion) {
    const std::string prefix = home_ + "/.PlayOnLinux/wineprefix/VelvetOrbit4";
    MakePrefix(prefix);
    WriteFile(prefix + "/playonlinux.cfg", "ARCH=amd64\nVERSION=8.0\n");
    const std::string wine = home_ + "/.PlayOnLinux/wine/linux-amd64/8.0/bin/wine";
    Tool(wine);
    EXPECT_EQ(Open().standardError, "");
    EXPECT_EQ(Started(), With({wine, kGame}));
    EXPECT_EQ(Variable("WINEPREFIX"), prefix);
    // A prefix of another architecture than its file says: named.
    WriteFile(prefix + "/playonlinux.cfg", "ARCH=x86\nVERSION=8.0\n");
    EXPECT_EQ(Open().standardError, posixtest::FailureHead(5) + "Wine prefix " + prefix +
                                        " is win64, but PlayOnLinux, " + prefix + "/playonlinux.cfg says win32\n");
    EXPECT_TRUE(NothingStarted());
    // The check tells it from a runner that is gone.
    EXPECT_EQ(nlohmann::json::parse(Open({{"XDG_DATA_DIRS", dir_ / "no-system"}}, "--json").standardOutput)
                  .at("versions")
                  .at(1)
                  .at("errorCode"),
              "arch-mismatch");
    EXPECT_TRUE(NothingStarted());
}

}  // namespace
