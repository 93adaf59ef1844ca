// POSIX only: the entry point. It reads the GNU options, makes sure that
// descriptors 0, 1 and 2 are open, hands the link to the services and runs
// the logic under the shared outermost handler.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "mdlLauncher.h"
#include "platform/Program.h"
#include "platform/RuntimeError.h"
#include "platform/posix/Check.h"
#include "platform/posix/PosixPlatform.h"
#include "platform/posix/PrefixManagers.h"
#include "platform/posix/SettingsSource.h"

namespace {

constexpr int kUsageError = 2;

const char kHelp[] =
    "Usage: vo4launcher LINK\n"
    "   or: vo4launcher --check [--json]\n"
    "   or: vo4launcher --repair\n"
    "Start Velvet Orbit 4 connected to the server of a vo4:// link, as the desktop\n"
    "does when a link is opened, or say why it cannot.\n"
    "\n"
    "  --check    say which program opens vo4:// links for you, and what a link for\n"
    "             each version would start, or why not; starts nothing (exit 0:\n"
    "             links reach vo4launcher and at least one version would start)\n"
    "  --json     the same for a script (implies --check)\n"
    "  --repair   make vo4launcher your default for vo4:// links, and say so\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n";

// The last paragraph names the managers as their list has them.
const char kSourcesBefore[] =
    "LINK is vo4://[password@]host[:port]/version. The installed versions come from the [Settings] section of "
    "~/.config/VO4Launcher/settings.ini ($XDG_CONFIG_HOME), or else from the Wine prefix the game was installed "
    "into: [Wine] prefix= in that file, else the first of $WINEPREFIX, ~/.wine and the prefixes that ";
const char kSourcesAfter[] =
    " record that holds the game, whose game then starts as its manager starts it. See vo4launcher(1).";

// Words filled into lines of at most `width` columns.
std::string Wrapped(const std::string& text, std::size_t width) {
    std::string wrapped, line;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        start = end + 1;
        if (word.empty()) continue;
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            wrapped += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return line.empty() ? wrapped : wrapped + line + "\n";
}

std::string Help() {
    return kHelp + Wrapped(kSourcesBefore + platform::ManagerNamesInProse() + kSourcesAfter, 80);
}

// Whether standard output was closed when we were started: then it is
// /dev/null, and a help that went there would be lost without a word.
bool g_outputWasClosed = false;

// GNU's rule for standard output: a write that failed is an error.
int Print(const char* text) {
    const bool written = !g_outputWasClosed && std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0;
    if (written) return 0;
    std::fprintf(stderr, "vo4launcher: write error: %s\n", std::strerror(g_outputWasClosed ? EBADF : errno));
    return 1;
}

// Whether an argument names the option, whole or by an unambiguous start
// ("--he" for "--help"; the options differ in their first letter).
bool Abbreviates(const std::string& given, const std::string& option) {
    return given.size() > 2 && option.rfind(given, 0) == 0;
}

int UsageError(const std::string& what) {
    std::fprintf(stderr, "vo4launcher: %s\nTry 'vo4launcher --help' for more information.\n", what.c_str());
    return kUsageError;
}

}  // namespace

int main(int argc, char** argv) {
    // A caller may start us with 0, 1 or 2 closed: keep those numbers taken,
    // or a file we open would become our "standard error".
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        if (open("/dev/null", O_RDWR) != fd) return 1;
        g_outputWasClosed = g_outputWasClosed || fd == 1;
    }
    // A reader of standard error that has gone must not end us before the
    // dialog or the launch; the failed write is simply lost.
    signal(SIGPIPE, SIG_IGN);

    // GNU's long options, "--name" or an unambiguous start of it, before the
    // link; "--" ends them, and a "-x" is an option it does not know. From the first operand on, every word is the
    // link's (as with env or nice): words of a link that a shell split, such
    // as "--x@h/1.24", are never read as options, nor shown as one.
    std::vector<char*> operands{argv[0]};
    bool help = false, version = false, check = false, json = false, repair = false, optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            operands.push_back(argv[i]);
            optionsEnded = true;
        } else if (argument[1] != '-') {
            // No link begins with "-"; there are no short options.
            return UsageError("invalid option -- '" + argument.substr(1, 1) + "'");
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (Abbreviates(argument, "--help")) {
            help = true;
        } else if (Abbreviates(argument, "--version")) {
            version = true;
        } else if (Abbreviates(argument, "--check")) {
            check = true;
        } else if (Abbreviates(argument, "--json")) {
            check = json = true;
        } else if (Abbreviates(argument, "--repair")) {
            repair = true;
        } else {
            const std::string name = argument.substr(0, argument.find('='));
            const bool known = Abbreviates(name, "--help") || Abbreviates(name, "--version") ||
                               Abbreviates(name, "--check") || Abbreviates(name, "--json") ||
                               Abbreviates(name, "--repair");
            return UsageError(known ? "option '" + name + "' doesn't allow an argument"
                                    : "unrecognized option '" + argument + "'");
        }
    }
    if (help) return Print(Help().c_str());
    if (version) return Print("vo4launcher (VO4 Launcher) " VO4_VERSION_TEXT "\n");
    // One process is one run: its reads and its start take one choice of
    // settings.
    platform::KeepSourceForThisRun();
    if (check || repair) {
        if (operands.size() > 1) return UsageError(std::string(repair ? "--repair" : "--check") + " takes no link");
        if (check && repair) return UsageError("--check and --repair go one at a time");
        try {
            if (repair) {
                const platform::RepairResult result = platform::RepairLinks();
                const int written = Print(result.said.c_str());
                return written != 0 ? written : result.done ? 0 : 1;
            }
            const platform::LinksCheck links = platform::CheckLinks();
            const std::vector<platform::VersionCheck> versions = platform::CheckVersions();
            const int written =
                Print((json ? platform::CheckJson(links, versions) : platform::CheckText(links, versions)).c_str());
            return written != 0 ? written : platform::CheckStatus(links, versions);
        } catch (...) {
            const platform::RuntimeError error = platform::CurrentError();
            std::fprintf(stderr, "vo4launcher: %s\n", platform::ToUtf8(error.description).c_str());
            return 1;
        }
    }

    platform::SetArguments(static_cast<int>(operands.size()), operands.data());
    return platform::RunProgram(mdlLauncher::Main);
}
