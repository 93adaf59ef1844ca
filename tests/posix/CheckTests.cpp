// The check from the outside: --check and --json say what a link for each
// version would start and who opens vo4:// links; --repair makes it ours.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "posix/EndToEndFixture.h"
#include "posix/TestSupport.h"

namespace {

using namespace endtoend;

// --check: what a link for each version would start, read from the same
// settings, resolver and link-safety rule as a click; nothing is started.
TEST_F(EndToEnd, CheckSaysWhatEachVersionWouldStartAndStartsNothing) {
    const std::string settings = dir_ / "config/VO4Launcher/settings.ini";
    const std::string wrapper = dir_ / "run game.sh";
    WriteFile(wrapper, "#!/bin/sh\nexec \"$@\"\n", 0755);
    // No desktop file in this home opens vo4:// links: every check exits 1
    // (the next test gives it one).
    const struct {
        std::string ini;
        std::string wouldStart123, wouldStart124, problem124, passwords124, because124;
    } cases[] = {
        {"[Settings]\n1.23=not-available\n1.24=\"" + std::string(GAME_STANDIN) + "\" -windowed\n", "false", "true", "",
         "any", ""},
        {"[Settings]\n1.23=\"" + std::string(GAME_STANDIN) + "\"\n1.24=" + dir_ / "gone/vo4" + "\n", "true", "false",
         "the stored program is not there", "", ""},
        // A script the link-safety rule does not know: simple passwords only,
        // and the part of the chain that decides it named.
        {"[Settings]\n1.23=not-available\n1.24=\"" + wrapper + "\" \"" + GAME_STANDIN + "\"\n", "false", "true", "",
         "simple", "'" + wrapper + "' is not a program of this system (a script, or another file)"},
        // A program given a file of its own: that file decides.
        {"[Settings]\n1.23=not-available\n1.24=\"" + std::string(GAME_STANDIN) + "\" \"" + wrapper + "\"\n", "false",
         "true", "", "simple",
         "'" + std::string(GAME_STANDIN) + "' is given the file '" + wrapper +
             "', which decides what becomes of a link's text"},
        {"[Settings]\n1.23=not-available\n1.24=not-available\n", "false", "false", "not installed", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        WriteFile(settings, c.ini);
        const Outcome text = Launch({"--check"}, {{"XDG_DATA_DIRS", dir_ / "no-system"}});
        EXPECT_EQ(text.exitStatus, 1);
        EXPECT_EQ(text.standardError, "");
        EXPECT_NE(text.standardOutput.find("setting from: [Settings] of " + settings), std::string::npos)
            << text.standardOutput;
        const Outcome json = Launch({"--json"}, {{"XDG_DATA_DIRS", dir_ / "no-system"}});
        EXPECT_EQ(json.exitStatus, 1);
        const nlohmann::json read = nlohmann::json::parse(json.standardOutput);
        const nlohmann::json& v123 = read.at("versions").at(0);
        const nlohmann::json& v124 = read.at("versions").at(1);
        EXPECT_EQ(v123.at("version"), "1.23");
        EXPECT_EQ(v124.at("version"), "1.24");
        EXPECT_EQ(v123.at("wouldStart").dump(), c.wouldStart123);
        EXPECT_EQ(v124.at("wouldStart").dump(), c.wouldStart124);
        EXPECT_EQ(v124.at("source"), "[Settings] of " + settings);
        EXPECT_EQ(v124.at("problem").get<std::string>().rfind(c.problem124, 0), 0u) << v124.at("problem");
        // The same, as codes for a script.
        EXPECT_EQ(v124.at("route"), "settings.ini");
        EXPECT_EQ(v124.at("manager"), "");
        const std::map<std::string, std::string> reasons = {
            {"", ""}, {"the stored program is not there", "program-not-there"}, {"not installed", "not-installed"}};
        EXPECT_EQ(v124.at("reason"), reasons.at(c.problem124));
        if (c.wouldStart124 == "true") {
            EXPECT_EQ(v124.at("passwords"), c.passwords124);
            EXPECT_EQ(v124.value("passwordsBecause", ""), c.because124);
            if (!c.because124.empty()) {
                EXPECT_NE(text.standardOutput.find("because:      " + c.because124 + "\n"), std::string::npos)
                    << text.standardOutput;
            }
            const auto arguments = v124.at("arguments").get<Args>();
            ASSERT_GE(arguments.size(), 3u);
            EXPECT_EQ(Args(arguments.end() - 3, arguments.end()),
                      (Args{"-connect", "<host>:<port>", "-password=<password>"}));
        }
        EXPECT_FALSE(GameStarted());
    }
    // Nothing to read: no version, and where the launcher looked.
    std::filesystem::remove(settings);
    const Outcome nowhere = Launch({"--check"});
    EXPECT_EQ(nowhere.exitStatus, 1);
    EXPECT_NE(nowhere.standardOutput.find("setting from: nowhere: no settings.ini with [Settings], and no Wine prefix "
                                          "holds the game's key"),
              std::string::npos)
        << nowhere.standardOutput;
    // A link with it is a usage error; the check starts nothing either way.
    const Outcome withLink = Launch({"--check", "vo4://secret@h:1/1.24"});
    EXPECT_EQ(withLink.exitStatus, 2);
    EXPECT_EQ(withLink.standardError,
              "vo4launcher: --check takes no link\nTry 'vo4launcher --help' for more information.\n");
    EXPECT_FALSE(GameStarted());
}

}  // namespace

namespace {

using namespace endtoend;

// Who opens vo4:// links, as xdg-mime and GIO answer, in a home of its own:
// two claimants and no choice, a stale copy of ours hiding the installed
// one, and what --repair changes.
// The portable archive's desktop file lies in the player's own data folder.
// Where that folder's path has a blank, the real xdg-mime finds no default
// (it splits its list of folders at blanks), the real GIO names ours, and the
// real xdg-open outside a known desktop opens nothing: the check says so.
TEST_F(EndToEnd, CheckExplainsWhyXdgMimeMissesADataFolderWithABlank) {
    if (!std::filesystem::exists("/usr/bin/xdg-mime") || !std::filesystem::exists("/usr/bin/gio") ||
        !std::filesystem::exists("/usr/bin/xdg-open")) {
        GTEST_SKIP() << "needs xdg-utils and gio (scripts/install-deps.sh all installs them)";
    }
    const std::string home = dir_ / "home dir", data = home + "/.local/share";
    const std::string launcher = home + "/.local/bin/vo4launcher";
    std::filesystem::create_directories(home + "/.local/bin");
    std::filesystem::create_symlink(LAUNCHER, launcher);
    WriteFile(data + "/applications/vo4launcher.desktop",
              "[Desktop Entry]\nType=Application\nName=VO4 Launcher\nExec=\"" + launcher +
                  "\" %u\nMimeType=x-scheme-handler/vo4;\nNoDisplay=true\n");
    WriteFile(home + "/.config/mimeapps.list", "[Default Applications]\nx-scheme-handler/vo4=vo4launcher.desktop\n");
    WriteFile(home + "/.config/VO4Launcher/settings.ini",
              "[Settings]\n1.23=not-available\n1.24=\"" + std::string(GAME_STANDIN) + "\"\n");
    const std::map<std::string, std::string> session = {{"HOME", home},          {"XDG_CONFIG_HOME", ""},
                                                        {"XDG_DATA_HOME", ""},   {"XDG_DATA_DIRS", dir_ / "system"},
                                                        {"XDG_CONFIG_DIRS", ""}, {"XDG_CURRENT_DESKTOP", ""},
                                                        {"DESKTOP_SESSION", ""}, {"PATH", "/usr/bin:/bin"}};
    // What the real tools answer, and do, in this state.
    EXPECT_EQ(posixtest::Run({"/usr/bin/xdg-mime", "query", "default", "x-scheme-handler/vo4"}, session).standardOutput,
              "");
    EXPECT_NE(posixtest::Run({"/usr/bin/gio", "mime", "x-scheme-handler/vo4"}, session)
                  .standardOutput.find(": vo4launcher.desktop\n"),
              std::string::npos);
    std::map<std::string, std::string> noBrowser = session;
    noBrowser["BROWSER"] = "/bin/false";
    EXPECT_NE(posixtest::Run({"/usr/bin/xdg-open", "vo4://abc@h:1/1.24"}, noBrowser).exitStatus, 0);
    EXPECT_FALSE(GameStarted());

    const Outcome text = Launch({"--check"}, session);
    EXPECT_NE(text.standardOutput.find("note:          xdg-mime splits its list of data folders at blanks, so it "
                                       "never sees " +
                                       data + " and the desktop file there"),
              std::string::npos)
        << text.standardOutput;
    EXPECT_EQ(nlohmann::json::parse(Launch({"--json"}, session).standardOutput).at("links").at("xdgMimeMisses"), data);
    // Without a blank there is nothing to say.
    const Outcome plain = Launch({"--json"}, {{"XDG_DATA_DIRS", dir_ / "system"}});
    EXPECT_EQ(nlohmann::json::parse(plain.standardOutput).at("links").at("xdgMimeMisses"), "");
}

// Each state as the real GIO takes it: `gio open` starts the game or not,
// and the portal's rule (open-uri.c) on what GIO recommends. The check's
// verdict must agree with both.
TEST_F(EndToEnd, CheckAgreesWithGioAndThePortalInEachState) {
    if (!std::filesystem::exists("/usr/bin/gio") || !std::filesystem::exists("/usr/bin/update-desktop-database")) {
        GTEST_SKIP() << "needs gio and update-desktop-database (scripts/install-deps.sh all installs them)";
    }
    Install(kNotInstalled, GAME_STANDIN);
    const std::string launcher = dir_ / "bin/vo4launcher";
    std::filesystem::create_directories(dir_ / "bin");
    std::filesystem::create_symlink(LAUNCHER, launcher);
    const auto entry = [](const std::string& exec, const std::string& more = "MimeType=x-scheme-handler/vo4;\n") {
        return "[Desktop Entry]\nType=Application\nName=Handler\nExec=" + exec + " %u\nNoDisplay=true\n" + more;
    };
    const std::string ourDefault = "[Default Applications]\nx-scheme-handler/vo4=vo4launcher.desktop\n";
    const struct {
        const char* state;
        std::string system, user, userId, mimeapps;
        bool gioStartsGame;
        const char* portal;
    } cases[] = {
        {"ours and a second claimant, ours the default (as --repair leaves it)", entry(launcher),
         entry("/usr/bin/true"), "wine-protocol-vo4.desktop", ourDefault, true, "asks"},
        {"[Added Associations] naming another program", entry(launcher), entry("/usr/bin/true", ""), "other.desktop",
         ourDefault + "[Added Associations]\nx-scheme-handler/vo4=other.desktop;\n", true, "asks"},
        {"[Removed Associations] naming ours, ours the only claimant", entry(launcher), "", "",
         "[Removed Associations]\nx-scheme-handler/vo4=vo4launcher.desktop;\n", false, "asks"},
        {"ours alone", entry(launcher), "", "", "", true, "opens"},
        {"ours alone and the default", entry(launcher), "", "", ourDefault, true, "opens"},
        {"a TryExec naming a missing file",
         entry(launcher, "MimeType=x-scheme-handler/vo4;\nTryExec=" + dir_ / "gone\n"), "", "", ourDefault, false,
         "asks"},
        {"a mimeapps.list line without =", entry(launcher), "", "", ourDefault + "a line\n", true, "opens"},
        {"a mimeapps.list ; comment", entry(launcher), "", "", "; a comment\n" + ourDefault, true, "opens"},
        {"a vo4launcher.desktop that starts /usr/bin/true", entry("/usr/bin/true"), "", "", ourDefault, false, "opens"},
        {"a user copy with Hidden=true hides the system file", entry("/usr/bin/true"),
         entry(launcher, "MimeType=x-scheme-handler/vo4;\nHidden=true\n"), "vo4launcher.desktop", ourDefault, true,
         "asks"},
        {"a user copy without MimeType hides the system file", entry("/usr/bin/true"), entry(launcher, ""),
         "vo4launcher.desktop", ourDefault, true, "asks"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        const std::string root = dir_ / ("state" + std::to_string(++n));
        const std::string system = root + "/system/applications", user = root + "/data/applications";
        WriteFile(system + "/vo4launcher.desktop", c.system);
        std::filesystem::create_directories(user);
        if (!c.user.empty()) WriteFile(user + "/" + c.userId, c.user);
        for (const std::string& folder : {system, user}) {
            ASSERT_EQ(posixtest::Run({"/usr/bin/update-desktop-database", folder}, {}).exitStatus, 0);
        }
        std::filesystem::remove(dir_ / "config/mimeapps.list");
        if (!c.mimeapps.empty()) WriteFile(dir_ / "config/mimeapps.list", c.mimeapps);
        const std::map<std::string, std::string> session = {{"XDG_DATA_HOME", root + "/data"},
                                                            {"XDG_DATA_DIRS", root + "/system"},
                                                            {"XDG_CONFIG_DIRS", root + "/no-config"},
                                                            {"XDG_CURRENT_DESKTOP", ""},
                                                            {"DESKTOP_SESSION", ""},
                                                            {"HOME", root},
                                                            {"XDG_CONFIG_HOME", dir_ / "config"},
                                                            {"VO4_STANDIN_RECORD", record_},
                                                            {"DBUS_SESSION_BUS_ADDRESS", ""},
                                                            {"XDG_RUNTIME_DIR", ""},
                                                            {"DISPLAY", ""},
                                                            {"WAYLAND_DISPLAY", ""}};
        // What the real GIO does with a click.
        unlink(record_.c_str());
        posixtest::Run({"/usr/bin/gio", "open", "vo4://secret@h:1/1.24"}, session);
        const bool started = GameStarted();
        EXPECT_EQ(started, c.gioStartsGame);
        unlink(record_.c_str());
        // What it recommends, which the portal counts.
        const std::string said =
            posixtest::Run({"/usr/bin/env", "LC_ALL=C", "/usr/bin/gio", "mime", "x-scheme-handler/vo4"}, session)
                .standardOutput;
        const std::size_t recommended = said.find("Recommended applications:\n");
        const std::string listed = said.substr(recommended == std::string::npos ? said.size() : recommended);
        const auto count = std::count(listed.begin(), listed.end(), '\t');

        const Outcome json = Launch({"--json"}, session);
        const nlohmann::json links = nlohmann::json::parse(json.standardOutput).at("links");
        EXPECT_EQ(links.at("gioDefaultOurs"), started) << links.dump(2) << said;
        EXPECT_EQ(links.at("portal"), c.portal) << links.dump(2) << said;
        EXPECT_EQ(links.at("portal") == "opens", count == 1) << said;
        const bool reaches = started && count == 1;
        EXPECT_EQ(links.at("reachUs"), reaches) << links.dump(2);
        EXPECT_EQ(json.exitStatus, reaches ? 0 : 1);
        EXPECT_EQ(links.at("portalStore"), "no session bus");
        const Outcome text = Launch({"--check"}, session);
        EXPECT_EQ(text.standardOutput.find("  links reach vo4launcher\n") != std::string::npos, reaches)
            << text.standardOutput;
        EXPECT_FALSE(GameStarted());
    }
}

// --repair writes the list that wins for the running desktop, in place:
// every other byte, the mode and a symlink kept; a read-only list refused
// and left as it was; a second run has nothing to do. The real GIO then
// names ours.
TEST_F(EndToEnd, RepairWritesTheListThatWinsAndKeepsEverythingElse) {
    if (!std::filesystem::exists("/usr/bin/gio") || !std::filesystem::exists("/usr/bin/update-desktop-database")) {
        GTEST_SKIP() << "needs gio and update-desktop-database (scripts/install-deps.sh all installs them)";
    }
    Install(kNotInstalled, GAME_STANDIN);
    const std::string launcher = dir_ / "bin/vo4launcher", system = dir_ / "system/applications";
    std::filesystem::create_directories(dir_ / "bin");
    std::filesystem::create_symlink(LAUNCHER, launcher);
    WriteFile(system + "/vo4launcher.desktop", "[Desktop Entry]\nType=Application\nName=VO4 Launcher\nExec=" +
                                                   launcher + " %u\nMimeType=x-scheme-handler/vo4;\nNoDisplay=true\n");
    // Another program the player once chose (GIO passes over a default that
    // does not claim the scheme).
    WriteFile(dir_ / "data/applications/other.desktop",
              "[Desktop Entry]\nType=Application\nName=Other\nExec=/usr/bin/true %u\nNoDisplay=true\n"
              "MimeType=x-scheme-handler/vo4;\n");
    for (const std::string& folder : {system, std::string(dir_ / "data/applications")}) {
        ASSERT_EQ(posixtest::Run({"/usr/bin/update-desktop-database", folder}, {}).exitStatus, 0);
    }
    const std::string config = dir_ / "config", fixed = "x-scheme-handler/vo4=vo4launcher.desktop;";
    const std::string big = "# " + std::string(6u << 20, 'x') + "\n";
    const struct {
        const char* state;
        std::string desktop, file, before, after;  // the list that wins, before and after
        std::string other = "", otherBytes = "";   // a list that must stay as it is
        bool symlinked = false, readOnly = false;
    } cases[] = {
        {"no list at all", "", "mimeapps.list", "", "[Default Applications]\n" + fixed + "\n"},
        {"comments, CRLF and no final newline", "", "mimeapps.list",
         "# mine\r\n[Default Applications]\r\ntext/plain=a.desktop\r\nx-scheme-handler/vo4=other.desktop\r\n"
         "[Added Associations]\r\ntext/plain=a.desktop;",
         "# mine\r\n[Default Applications]\r\ntext/plain=a.desktop\r\n" + fixed +
             "other.desktop;\r\n[Added Associations]\r\ntext/plain=a.desktop;"},
        {"KDE's own list wins", "KDE", "kde-mimeapps.list",
         "[Default Applications]\nx-scheme-handler/vo4=other.desktop\n",
         "[Default Applications]\n" + fixed + "other.desktop;\n", "mimeapps.list",
         "[Default Applications]\nx-scheme-handler/vo4=vo4launcher.desktop\n"},
        {"ubuntu:GNOME: GNOME's own list wins", "ubuntu:GNOME", "gnome-mimeapps.list",
         "[Default Applications]\nx-scheme-handler/vo4=other.desktop\n",
         "[Default Applications]\n" + fixed + "other.desktop;\n", "mimeapps.list",
         "[Default Applications]\nx-scheme-handler/vo4=other.desktop\n"},
        {"[Default Applications] twice: the later counts", "", "mimeapps.list",
         "[Default Applications]\nx-scheme-handler/vo4=vo4launcher.desktop\n[Added Associations]\n"
         "[Default Applications]\nx-scheme-handler/vo4=other.desktop\n",
         "[Default Applications]\nx-scheme-handler/vo4=vo4launcher.desktop\n[Added Associations]\n"
         "[Default Applications]\n" +
             fixed + "other.desktop;\n"},
        {"[Removed Associations] naming ours", "", "mimeapps.list",
         "[Removed Associations]\nx-scheme-handler/vo4=vo4launcher.desktop;\n",
         "[Removed Associations]\n[Default Applications]\n" + fixed + "\n"},
        {"a symlinked list", "", "mimeapps.list", "[Default Applications]\nx-scheme-handler/vo4=other.desktop\n",
         "[Default Applications]\n" + fixed + "other.desktop;\n", "", "", true},
        {"a read-only list", "", "mimeapps.list", "[Default Applications]\nx-scheme-handler/vo4=other.desktop\n",
         "[Default Applications]\nx-scheme-handler/vo4=other.desktop\n", "", "", false, true},
        {"a 6 MB list", "", "mimeapps.list", big + "[Default Applications]\nx-scheme-handler/vo4=other.desktop\n" + big,
         big + "[Default Applications]\n" + fixed + "other.desktop;\n" + big},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        for (const char* name : {"mimeapps.list", "kde-mimeapps.list", "gnome-mimeapps.list"}) {
            std::filesystem::remove(config + "/" + name);
        }
        std::filesystem::remove_all(dir_ / "dotfiles");
        const std::string list = config + "/" + c.file;
        const std::string real = c.symlinked ? std::string(dir_ / "dotfiles/mimeapps.list") : list;
        if (!c.before.empty()) WriteFile(real, c.before, c.readOnly ? 0444 : 0640);
        if (c.symlinked) std::filesystem::create_symlink(real, list);
        if (!c.other.empty()) WriteFile(config + "/" + c.other, c.otherBytes);
        const std::map<std::string, std::string> session = {{"XDG_DATA_HOME", dir_ / "data"},
                                                            {"XDG_DATA_DIRS", dir_ / "system"},
                                                            {"XDG_CONFIG_DIRS", dir_ / "no-config"},
                                                            {"XDG_CURRENT_DESKTOP", c.desktop},
                                                            {"DESKTOP_SESSION", ""},
                                                            {"XDG_CONFIG_HOME", config},
                                                            {"HOME", dir_ / "home"}};
        const auto gioSays = [&] {
            return posixtest::Run({"/usr/bin/env", "LC_ALL=C", "/usr/bin/gio", "mime", "x-scheme-handler/vo4"}, session)
                .standardOutput;
        };
        const std::string gioBefore = gioSays();
        // The check names the list that wins, as GIO takes it.
        const nlohmann::json links = nlohmann::json::parse(Launch({"--json"}, session).standardOutput).at("links");
        if (!c.before.empty() && c.before.find("=other.desktop\n") != std::string::npos) {
            EXPECT_NE(gioBefore.find(": other.desktop\n"), std::string::npos) << gioBefore;
            EXPECT_EQ(links.at("storedChoice"), "other.desktop in " + list);
        }
        const Outcome repaired = Launch({"--repair"}, session);
        EXPECT_EQ(posixtest::ReadFile(real), c.after);
        EXPECT_EQ(c.symlinked, std::filesystem::is_symlink(list));
        if (!c.before.empty()) {
            EXPECT_EQ(std::filesystem::status(real).permissions(),
                      c.readOnly ? std::filesystem::perms(0444) : std::filesystem::perms(0640));
        }
        if (!c.other.empty()) {
            EXPECT_EQ(posixtest::ReadFile(config + "/" + c.other), c.otherBytes);
        }
        if (c.readOnly) {
            EXPECT_EQ(repaired.exitStatus, 1);
            EXPECT_NE(repaired.standardOutput.find(real + " is not writable (mode 0444), so nothing changed"),
                      std::string::npos)
                << repaired.standardOutput;
            continue;
        }
        // Two programs claim vo4, so the portal still asks: the repair says so.
        EXPECT_EQ(repaired.exitStatus, 1) << repaired.standardOutput;
        EXPECT_EQ(repaired.standardOutput.rfind("In " + list, 0), 0u) << repaired.standardOutput;
        EXPECT_NE(repaired.standardOutput.find("choose VO4 Launcher there three times"), std::string::npos);
        EXPECT_NE(gioSays().find(": vo4launcher.desktop\n"), std::string::npos) << gioSays();
        const Outcome again = Launch({"--repair"}, session);
        EXPECT_EQ(again.exitStatus, 1);
        EXPECT_EQ(again.standardOutput.rfind(
                      "Nothing to do: vo4launcher.desktop is already the default for vo4:// links.\n", 0),
                  0u)
            << again.standardOutput;
        EXPECT_EQ(posixtest::ReadFile(real), c.after);
    }
}

TEST_F(EndToEnd, CheckSaysWhoOpensLinksAndRepairMakesItOurs) {
    if (!std::filesystem::exists("/usr/bin/xdg-mime") || !std::filesystem::exists("/usr/bin/gio")) {
        GTEST_SKIP() << "needs xdg-mime and gio (scripts/install-deps.sh all installs them)";
    }
    Install(kNotInstalled, GAME_STANDIN);
    const std::string home = dir_ / "home", system = dir_ / "system";
    const std::map<std::string, std::string> session = {{"XDG_DATA_HOME", home + "/.local/share"},
                                                        {"XDG_DATA_DIRS", system},
                                                        {"XDG_CONFIG_DIRS", dir_ / "system-config"},
                                                        {"XDG_CURRENT_DESKTOP", ""},
                                                        {"DESKTOP_SESSION", ""}};
    const auto desktopFile = [](const std::string& exec) {
        return "[Desktop Entry]\nType=Application\nName=Handler\nExec=" + exec +
               " %u\nMimeType=x-scheme-handler/vo4;\nNoDisplay=true\n";
    };
    // Unquoted, as the package has it: xdg-mime passes over an entry whose
    // quoted Exec it cannot find. The temporary folder has no blank in it.
    const std::string launcher = dir_ / "bin/vo4launcher";
    std::filesystem::create_directories(dir_ / "bin");
    std::filesystem::create_symlink(LAUNCHER, launcher);
    WriteFile(system + "/applications/vo4launcher.desktop", desktopFile(launcher));
    WriteFile(home + "/.local/share/applications/wine-protocol-vo4.desktop", desktopFile("wine start /ProgIDOpen vo4"));
    // GIO knows a claimant from its folder's database, which the package's
    // trigger and Wine's menu builder each write.
    for (const std::string& folder : {system + "/applications", home + "/.local/share/applications"}) {
        ASSERT_EQ(posixtest::Run({"/usr/bin/update-desktop-database", folder}, {}).exitStatus, 0);
    }
    const auto check = [&] {
        const Outcome outcome = Launch({"--json"}, session);
        return std::make_pair(outcome.exitStatus, nlohmann::json::parse(outcome.standardOutput).at("links"));
    };
    auto [status, links] = check();
    ASSERT_EQ(links.at("claimants").size(), 2u) << links.dump(2);
    EXPECT_EQ(links.at("claimants").at(0).at("id"), "wine-protocol-vo4.desktop");
    EXPECT_EQ(links.at("claimants").at(0).at("ours"), false);
    EXPECT_EQ(links.at("claimants").at(1).at("id"), "vo4launcher.desktop");
    EXPECT_EQ(links.at("claimants").at(1).at("programThere"), true);
    EXPECT_EQ(links.at("storedChoice"), "");
    EXPECT_EQ(links.at("portalWouldAsk"), true);
    // A choice the player is asked for each time is no route to us.
    EXPECT_EQ(links.at("reachUs"), false);
    EXPECT_EQ(status, 1);

    // --repair makes ours the default, as both tools then answer; with the
    // second claimant still there the portal asks each time (as the
    // package's desktop test shows with the real portal), so links do not
    // reach us from a Snap or Flatpak browser and the repair says what to do.
    const Outcome repaired = Launch({"--repair"}, session);
    EXPECT_EQ(repaired.exitStatus, 1) << repaired.standardOutput;
    EXPECT_NE(repaired.standardOutput.find("-> vo4launcher.desktop;\n"), std::string::npos) << repaired.standardOutput;
    EXPECT_NE(repaired.standardOutput.find("choose VO4 Launcher there three times"), std::string::npos)
        << repaired.standardOutput;
    std::tie(status, links) = check();
    EXPECT_EQ(status, 1) << links.dump(2);
    EXPECT_EQ(links.at("xdgMimeDefault"), "vo4launcher.desktop");
    EXPECT_EQ(links.at("gioDefault"), "vo4launcher.desktop");
    EXPECT_EQ(links.at("gioDefaultOurs"), true);
    EXPECT_EQ(links.at("portal"), "asks");
    EXPECT_EQ(links.at("portalWouldAsk"), true);
    EXPECT_EQ(links.at("reachUs"), false);
    EXPECT_TRUE(std::filesystem::exists(home + "/.local/share/applications/wine-protocol-vo4.desktop"));
    // Without the second claimant the portal starts ours without asking.
    std::filesystem::remove(home + "/.local/share/applications/wine-protocol-vo4.desktop");
    ASSERT_EQ(posixtest::Run({"/usr/bin/update-desktop-database", home + "/.local/share/applications"}, {}).exitStatus,
              0);
    std::tie(status, links) = check();
    EXPECT_EQ(status, 0) << links.dump(2);
    EXPECT_EQ(links.at("reachUs"), true);
    EXPECT_EQ(links.at("portal"), "opens");
    EXPECT_EQ(links.at("portalWouldAsk"), false);
    const Outcome again = Launch({"--repair"}, session);
    EXPECT_EQ(again.exitStatus, 0) << again.standardOutput;

    // A stale copy of ours in the user's folder hides the installed one.
    WriteFile(home + "/.local/share/applications/vo4launcher.desktop", desktopFile(dir_ / "gone/vo4launcher"));
    std::tie(status, links) = check();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(links.at("reachUs"), false);
    const Outcome text = Launch({"--check"}, session);
    EXPECT_NE(text.standardOutput.find(home + "/.local/share/applications/vo4launcher.desktop starts " +
                                       dir_ / "gone/vo4launcher" + ", which is not there"),
              std::string::npos)
        << text.standardOutput;
    EXPECT_NE(text.standardOutput.find("hidden by an earlier file of the same name"), std::string::npos);
    EXPECT_FALSE(GameStarted());
}

}  // namespace
