// The prefix managers' tests' room: a home folder, the managers' files laid
// out in it as each writes them, its runners and tools as recording
// stand-ins (the stand-in game under each name), the launcher from the
// outside. One file of tests per manager, and PrefixManagerTests.cpp for
// what they share.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "posix/TestSupport.h"

namespace managertest {

using posixtest::Outcome;
using posixtest::TempDir;
using posixtest::WriteFile;
using Args = std::vector<std::string>;

inline const std::string kGame = R"(C:\Program Files\Velvet Orbit 4\vo4.exe)";
inline const std::string kLink = "vo4://se%20cret@h:1/1.24";
inline const Args kConnect = {"-connect", "h:1", "-password=se cret"};
// What the launcher tells a player to do about a runner that is gone.
inline const std::string kRunnerGoneRemedy =
    ": install it again in that manager or choose another one there for the game, or name a Wine with wine= under "
    "[Wine] in settings.ini";

class PrefixManagers : public testing::Test {
protected:
    TempDir dir_;
    const std::string home_ = dir_ / "home";
    const std::string record_ = dir_ / "record";
    // PATH: the tools a test puts there, and nothing else of ours; a
    // Wine build's bin/, so that a stand-in `wine` there is Wine's own, as
    // Wine is known by where it lies.
    struct Tools {
        std::string bin;
        const std::string& path() const { return bin; }
        std::string operator/(const std::string& name) const { return bin + "/" + name; }
    } bin_{posixtest::WineBuildBin(dir_ / "tools")};

    // A prefix as Wine leaves it, the game's file in it and the launcher's
    // key in its user.reg (`stored` for 1.24, empty: no key at all).
    void MakePrefix(const std::string& prefix, const std::string& arch = "win64", bool withGame = true,
                    const std::string& stored = R"(C:\\Program Files\\Velvet Orbit 4\\vo4.exe)") {
        std::filesystem::create_directories(prefix + "/dosdevices");
        std::filesystem::create_directories(prefix + "/drive_c/Program Files/Velvet Orbit 4");
        std::filesystem::create_directories(prefix + "/drive_c/windows/system32");
        std::filesystem::remove(prefix + "/dosdevices/c:");
        std::filesystem::create_directory_symlink("../drive_c", prefix + "/dosdevices/c:");
        if (withGame)
            WriteFile(prefix + "/drive_c/Program Files/Velvet Orbit 4/vo4.exe", posixtest::WindowsProgramBytes());
        std::string reg =
            "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n"
            "\n#arch=" +
            arch + "\n\n";
        if (!stored.empty()) {
            reg +=
                "[Software\\\\VB and VBA Program Settings\\\\VO4Launcher\\\\Settings] 1797615664\n"
                "\"1.23\"=\"not-available\"\n\"1.24\"=\"" +
                stored + "\"\n";
        }
        WriteFile(prefix + "/user.reg", reg);
    }
    // A recording stand-in for a runner or a tool.
    // A Wine runner (a bin/wine) goes into a build laid out as Wine's are,
    // lib/wine beside bin/.
    // A Proton's script goes beside the Wine build it carries (files/).
    void Tool(const std::string& path) {
        const std::size_t bin = path.rfind("/bin/wine");
        if (bin != std::string::npos && path.find('/', bin + 1) == bin + 4)
            posixtest::WineBuildBin(path.substr(0, bin));
        if (path.size() > 7 && path.compare(path.size() - 7, 7, "/proton") == 0) {
            const std::string build = path.substr(0, path.size() - 7) + "/files";
            WriteFile(posixtest::WineBuildBin(build) + "/wine", posixtest::ReadFile(GAME_STANDIN), 0755);
        }
        WriteFile(path, posixtest::ReadFile(GAME_STANDIN), 0755);
    }
    Outcome Open(std::map<std::string, std::string> environment = {}, const std::string& link = kLink) {
        environment.insert({{"XDG_CONFIG_HOME", dir_ / "config"},
                            {"HOME", home_},
                            {"XDG_DATA_HOME", ""},
                            {"WINEPREFIX", ""},
                            {"PATH", bin_.path()},
                            {"VO4_STANDIN_RECORD", record_},
                            {"DISPLAY", ""},
                            {"WAYLAND_DISPLAY", ""}});
        unlink(record_.c_str());
        return posixtest::Run({LAUNCHER, link}, environment);
    }
    Args Started() const { return posixtest::WaitForRecord(record_); }
    // Once every process the launcher started has ended, none was the game.
    bool NothingStarted() const { return posixtest::WaitForEveryProcessStarted() && !std::filesystem::exists(record_); }
    // The game's variable, or "(unset)".
    std::string Variable(const std::string& name) const {
        std::istringstream lines(posixtest::ReadFile(record_ + ".environ"));
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind(name + "=", 0) == 0) return line.substr(name.size() + 1);
        }
        return "(unset)";
    }
    static Args With(Args head, const Args& tail = kConnect) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    }
};

}  // namespace managertest
