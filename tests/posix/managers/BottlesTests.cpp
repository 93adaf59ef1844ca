// Games that Bottles, native and from Flatpak installed, started as it starts them (see
// PrefixManagerFixture.h).
#include <gtest/gtest.h>

#include "posix/PrefixManagerFixture.h"
#include "posix/ShownText.h"

namespace {

using namespace managertest;

// bottles-cli may read the words again: up to Bottles 64.1 it joins them
// with blanks and runs the result through a shell (bottles/frontend/cli/cli.py
// run_program, bottles/backend/wine/winecommand.py: subprocess.Popen with
// shell=True); 65.0 quotes each (shlex.quote, bottles/frontend/cli/utils.py).
// The stand-ins do exactly that, then run the recording runner.
TEST_F(PrefixManagers, BottlesNativeAndFlatpakThroughBottlesCli) {
    const std::string bottles = home_ + "/.local/share/bottles";
    MakePrefix(bottles + "/bottles/VO4");
    WriteFile(bottles + "/bottles/VO4/bottle.yml",
              "Arch: win64\nCustom_Path: false\nDLL_Overrides: {}\nEnvironment_Variables: {}\nName: Velvet Orbit\n"
              "Path: VO4\nRunner: soda-7.0-9\n");
    Tool(bottles + "/runners/soda-7.0-9/bin/wine");
    const std::string simple = "vo4://Se.cr-et_4+2@h:1/1.24";
    const Args simpleTail = {"-connect", "h:1", "-password=Se.cr-et_4+2"};
    const std::string canary = dir_ / "PWNED";
    for (const char* joined : {"' '.join(words)", "' '.join(shlex.quote(w) for w in words)"}) {
        SCOPED_TRACE(joined);
        WriteFile(
            bin_ / "bottles-cli",
            std::string("#!/usr/bin/python3\nimport os, shlex, subprocess, sys\n"
                        "a = sys.argv[1:]\nexe = a[a.index('-e') + 1]\nwords = a[a.index('--') + 1:]\n"
                        "subprocess.Popen(shlex.quote(os.environ['VO4_RUNNER']) + ' ' + shlex.quote(exe) + ' ' + ") +
                joined + ", shell=True).wait()\n",
            0755);
        EXPECT_EQ(Open({{"VO4_RUNNER", GAME_STANDIN}}, simple).standardError, "");
        const Args started = Started();
        ASSERT_GE(started.size(), 3u);
        EXPECT_EQ(Args(started.end() - 4, started.end()), With({kGame}, simpleTail));
        // Anything else is refused before bottles-cli sees it.
        for (const std::string& link :
             {kLink, "vo4://a;touch%20" + canary + "@h:1/1.24", "vo4://x$(touch${IFS}" + canary + ")@h:1/1.24",
              "vo4://y%60touch%20" + canary + "%60@h:1/1.24", "vo4://p@h:1%26touch%20" + canary + "/1.24"}) {
            SCOPED_TRACE(link);
            EXPECT_EQ(Open({{"VO4_RUNNER", GAME_STANDIN}}, link).standardError, posixtest::kRefused);
            EXPECT_TRUE(posixtest::WaitForEveryProcessStarted());
            EXPECT_FALSE(std::filesystem::exists(record_));
            EXPECT_FALSE(std::filesystem::exists(canary));
        }
    }
    Tool(bin_ / "bottles-cli");
    EXPECT_EQ(Open({}, simple).standardError, "");
    EXPECT_EQ(Started(), With({"bottles-cli", "run", "-b", "Velvet Orbit", "-e", kGame, "--"}, simpleTail));

    // A Flatpak bottle kept elsewhere: a placeholder says where.
    std::filesystem::remove_all(bottles);
    const std::string elsewhere = dir_ / "disk/VO4 bottle";
    MakePrefix(elsewhere);
    WriteFile(elsewhere + "/bottle.yml",
              "Custom_Path: true\nName: VO4\nPath: " + elsewhere + "\nRunner: sys-wine-9.0\n");
    WriteFile(home_ + "/.var/app/com.usebottles.bottles/data/bottles/bottles/VO4/placeholder.yml",
              "Path: " + elsewhere + "\n");
    Tool(bin_ / "flatpak");
    EXPECT_EQ(Open({}, simple).standardError, "");
    EXPECT_EQ(Started(), With({"flatpak", "run", "--command=bottles-cli", "com.usebottles.bottles", "run", "-b", "VO4",
                               "-e", kGame, "--"},
                              simpleTail));
    // Without its tool: named, with the prefix; never plain Wine instead.
    Tool(bin_ / "wine");
    unlink((bin_ / "flatpak").c_str());
    EXPECT_EQ(Open().standardError, posixtest::FailureHead(5) +
                                        "flatpak: command not found, needed for the Wine prefix " + elsewhere +
                                        " (Bottles (Flatpak), " + elsewhere + "/bottle.yml)\n");
    EXPECT_TRUE(NothingStarted());
}

TEST_F(PrefixManagers, BottlesProtonRunnersMovedBottlesAndNamesAsWritten) {
    const std::string root = home_ + "/.local/share/bottles";
    const std::string moved = dir_ / "games disk/Bottles";
    // data.yml moves the bottles; the one in the default folder is not ours.
    posixtest::WriteAsManager("bottles", root + "/data.yml", R"({"custom_bottles_path": ")" + moved + R"("})");
    MakePrefix(root + "/bottles/Other", "win64", true, "");
    const std::string bottle = moved + "/Velvet Orbit";
    MakePrefix(bottle);
    posixtest::WriteAsManager("bottles", bottle + "/bottle.yml",
                              R"({"Arch": "win64", "Custom_Path": false, "DLL_Overrides": {}, "Environment_Variables":
                                 {}, "Name": "Velvet Örbit", "Path": "Velvet Orbit", "Runner": "GE-Proton9-20"})");
    const std::string runner = root + "/runners/GE-Proton9-20";
    WriteFile(runner + "/toolmanifest.vdf", "\"manifest\"\n{\n\t\"commandline\" \"/proton %verb%\"\n}\n");
    Tool(bin_ / "bottles-cli");
    const std::string simple = "vo4://Se.cr-et_4+2@h:1/1.24";
    const Args simpleTail = {"-connect", "h:1", "-password=Se.cr-et_4+2"};
    // A Proton runner runs files/bin/wine: named when it is not there.
    EXPECT_EQ(Open({}, simple).standardError, posixtest::FailureHead(5) + "Wine prefix " + bottle + ": its runner " +
                                                  runner + "/files/bin/wine is gone (Bottles, " + bottle +
                                                  "/bottle.yml)" + kRunnerGoneRemedy + "\n");
    Tool(runner + "/files/bin/wine");
    EXPECT_EQ(Open({}, simple).standardError, "");
    EXPECT_EQ(Started(), With({"bottles-cli", "run", "-b", "Velvet Örbit", "-e", kGame, "--"}, simpleTail));
}

}  // namespace
