// The POSIX program from the outside, as its end-to-end tests share it: a
// folder of the test's own for settings.ini and the stand-in game's record,
// the launcher run with nothing of the machine's own desktop or settings.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "posix/TestSupport.h"

namespace endtoend {

using posixtest::Outcome;
using posixtest::TempDir;
using posixtest::WriteFile;
using Args = std::vector<std::string>;

inline const std::string kNotInstalled = "not-available";

class EndToEnd : public testing::Test {
protected:
    TempDir dir_;
    std::string record_ = dir_ / "record";

    // A path goes in quotes, as the README asks, so that a build folder with
    // a blank in its name works; any other value as it stands.
    void Install(const std::string& value123, const std::string& value124) {
        const auto stored = [](const std::string& value) {
            return value.rfind('/', 0) == 0 ? "\"" + value + "\"" : value;
        };
        WriteFile(dir_ / "config/VO4Launcher/settings.ini",
                  "[Settings]\n1.23=" + stored(value123) + "\n1.24=" + stored(value124) + "\n");
    }
    Outcome Launch(const Args& arguments, std::map<std::string, std::string> environment = {},
                   posixtest::Streams streams = posixtest::Streams::kFiles, int extraFd = -1) {
        Args argv{LAUNCHER};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        environment.insert({{"XDG_CONFIG_HOME", dir_ / "config"},
                            {"HOME", dir_ / "home"},
                            {"WINEPREFIX", ""},
                            {"VO4_STANDIN_RECORD", record_},
                            {"DISPLAY", ""},
                            {"WAYLAND_DISPLAY", ""},
                            {"DBUS_SESSION_BUS_ADDRESS", ""},
                            {"XDG_RUNTIME_DIR", ""}});
        return posixtest::Run(argv, environment, streams, extraFd);
    }
    // The game's open descriptors: number, then what it points to.
    std::map<int, std::string> GameDescriptors() const {
        std::map<int, std::string> fds;
        std::istringstream lines(posixtest::ReadFile(record_ + ".fds"));
        for (std::string line; std::getline(lines, line);) {
            fds[std::stoi(line)] = line.substr(line.find(' ') + 1);
        }
        return fds;
    }
    bool GameStarted() const {
        EXPECT_TRUE(posixtest::WaitForEveryProcessStarted());
        return access(record_.c_str(), F_OK) == 0;
    }
};

}  // namespace endtoend
