// The services on POSIX: argv, an INI file under the user's config folder,
// standard error (and zenity on a desktop), posix_spawn.
#include "platform/PosixPlatform.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utf8.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/Platform.h"
#include "platform/Text.h"
#include "platform/WindowsArgv.h"

extern char** environ;

namespace platform {

namespace {

// Set by SetArguments and read by ArgumentText. The array is borrowed, not copied, so it has to
// outlive every read, as main's argv does.
int g_argc = 0;
char** g_argv = nullptr;

// Takes the place of whatever cannot be converted, in both directions.
constexpr wchar_t kReplacement = 0xFFFD;

// Carriage returns go too: FindIniValue cuts lines at the newline alone, so a file with CRLF
// endings would otherwise keep one at the end of each value.
std::wstring Trim(const std::wstring& text) {
    const auto first = text.find_first_not_of(L" \t\r");
    if (first == std::wstring::npos) return std::wstring();
    const auto last = text.find_last_not_of(L" \t\r");
    return text.substr(first, last - first + 1);
}

// A variable set to the empty text counts as unset, so callers test for null alone.
const char* Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// The argv that the spawn functions take; it points into `arguments`.
std::vector<char*> ArgvOf(std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    // Growing, changing or destroying `arguments` after this can leave the pointers dangling.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    // The spawn functions find the end of the list by this null.
    argv.push_back(nullptr);
    return argv;
}

// Runs a program found on PATH with these arguments and waits for it, if it
// can be started at all.
void RunAndWait(std::vector<std::string> arguments) {
    const std::vector<char*> argv = ArgvOf(arguments);
    pid_t pid = 0;
    // The error is dropped: without zenity the user still has the text that ShowBox wrote to
    // standard error first.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return;
    int status = 0;
    // A signal may interrupt the wait, which is then taken up again. The exit status is not looked
    // at.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// False when the file cannot be read, whatever the reason: for settings that
// is the same as no file.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
    // O_CLOEXEC keeps the descriptor out of programs started later.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(fd, buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    // `got` is 0 only when the loop reached the end of the file. After a read error it is
    // negative, and `bytes` may hold a part that the caller must not use.
    return got == 0;
}

enum class BoxKind { kPlain, kInformation, kError };

void ShowBox(const std::wstring& prompt, BoxKind kind, const std::wstring& title) {
    const std::string shownTitle = ToUtf8(title.empty() ? kApplicationTitle : title);
    const std::string text = ToUtf8(ReplaceAll(prompt, L"\r\n", L"\n"));
    const std::string line = shownTitle + ": " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);

    // On a desktop the user may not see standard error at all.
    if (Environment("DISPLAY") == nullptr && Environment("WAYLAND_DISPLAY") == nullptr) return;
    std::vector<std::string> zenity{"zenity"};
    switch (kind) {
        case BoxKind::kPlain: zenity.insert(zenity.end(), {"--info", "--icon-name="}); break;
        case BoxKind::kInformation: zenity.emplace_back("--info"); break;
        case BoxKind::kError: zenity.emplace_back("--error"); break;
    }
    // Without --no-markup zenity would read "&" or "<" in a message as markup. Joining each text
    // to its option with "=" keeps one that starts with a dash from being read as an option.
    zenity.insert(zenity.end(), {"--no-markup", "--title=" + shownTitle, "--text=" + text});
    RunAndWait(std::move(zenity));
}

}  // namespace

void SetArguments(int argc, char** argv) {
    g_argc = argc;
    g_argv = argv;
}

std::wstring FromUtf8(const std::string& bytes) {
    std::string valid;
    // Repaired first, because the unchecked conversion below does not validate and could run past
    // the end on a cut-off sequence.
    utf8::replace_invalid(bytes.begin(), bytes.end(), std::back_inserter(valid), kReplacement);
    std::wstring text;
    utf8::unchecked::utf8to32(valid.begin(), valid.end(), std::back_inserter(text));
    return text;
}

std::string ToUtf8(const std::wstring& text) {
    std::string bytes;
    for (const wchar_t c : text) {
        const auto codePoint = static_cast<std::uint32_t>(c);
        // Surrogates and values above 0x10FFFF have no UTF-8 form, and the unchecked append would
        // encode them regardless. A negative wchar_t becomes a huge number in the cast and is
        // caught here as well.
        const bool valid = codePoint <= 0x10FFFF && (codePoint < 0xD800 || codePoint > 0xDFFF);
        utf8::unchecked::append(valid ? codePoint : kReplacement, std::back_inserter(bytes));
    }
    return bytes;
}

std::wstring ArgumentText() {
    std::string joined;
    for (int i = 1; i < g_argc; ++i) {
        // Arguments "a" and "b c" become "a b c": where one ended is not kept.
        if (i > 1) joined += ' ';
        joined += g_argv[i];
    }
    return FromUtf8(joined);
}

std::string SettingsFilePath(const std::wstring& application) {
    std::string folder;
    // A relative folder would depend on the current directory, so it is passed over and HOME is
    // tried next.
    if (const char* config = Environment("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
        folder = config;
    } else if (const char* home = Environment("HOME"); home != nullptr && home[0] == '/') {
        folder = std::string(home) + "/.config";
    } else {
        // GetSetting takes the empty path as "no settings" and returns its default.
        return std::string();
    }
    return folder + "/" + ToUtf8(application) + "/settings.ini";
}

bool FindIniValue(const std::wstring& iniText, const std::wstring& section, const std::wstring& key,
                  std::wstring& value) {
    // Plain lines: "[section]", "key=value", and ";" or "#" comments. No
    // inline comments and no length limit: a path may hold ";" and be long.
    bool inSection = false;
    for (std::size_t start = 0; start < iniText.size();) {
        std::size_t lineEnd = iniText.find(L'\n', start);
        if (lineEnd == std::wstring::npos) lineEnd = iniText.size();
        const std::wstring line = Trim(iniText.substr(start, lineEnd - start));
        // Steps over the newline. For a last line without one, this is one past the size, which
        // ends the loop.
        start = lineEnd + 1;
        if (line.empty() || line[0] == L';' || line[0] == L'#') continue;
        if (line[0] == L'[') {
            const auto close = line.find(L']');
            // A header without "]" closes the section before it, so the keys below it belong to
            // none. A section may appear twice, and both parts are searched.
            inSection = close != std::wstring::npos && Trim(line.substr(1, close - 1)) == section;
            continue;
        }
        // The first "=" divides the line, so a value may hold more of them: "a=b=c" gives key "a"
        // and value "b=c".
        const auto equals = line.find(L'=');
        if (!inSection || equals == std::wstring::npos) continue;
        if (Trim(line.substr(0, equals)) == key) {
            // The first match wins over later duplicates. An empty value still counts as found, so
            // GetSetting returns it and not the default.
            value = Trim(line.substr(equals + 1));
            return true;
        }
    }
    return false;
}

std::wstring GetSetting(const std::wstring& application, const std::wstring& section, const std::wstring& key,
                        const std::wstring& defaultText) {
    const std::string path = SettingsFilePath(application);
    if (path.empty()) return defaultText;
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) return defaultText;
    // A byte order mark left in place would stick to the first line, and a "[section]" there would
    // not be seen as a header.
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);

    std::wstring value;
    return FindIniValue(FromUtf8(bytes), section, key, value) ? value : defaultText;
}

void ShowMessage(const std::wstring& prompt, MessageStyle style, const std::wstring& title) {
    ShowBox(prompt, style == kMbIconInformation ? BoxKind::kInformation : BoxKind::kPlain, title);
}

void StartProcess(const std::wstring& commandLine, int /*windowStyle: no meaning here*/) {
    // The line is built for a Windows program; split it the way one would.
    std::vector<std::string> arguments;
    for (const std::wstring& argument : SplitCommandLine(commandLine)) arguments.push_back(ToUtf8(argument));
    // With no words, argv[0] would be null and there would be nothing to start.
    if (arguments.empty()) RaiseError(kFileNotFound);

    const std::vector<char*> argv = ArgvOf(arguments);
    pid_t pid = 0;
    // posix_spawn does not search PATH, unlike the call for zenity, so the first word is used as a
    // path. It returns the error number itself, which is why errno is not read.
    const int error = posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    switch (error) {
        case 0: return;
        case ENOENT:
        // ENOTDIR means that a folder in the path is really a file, so the program is just as
        // absent. LaunchGame shows its own message for this number.
        case ENOTDIR: RaiseError(kFileNotFound);
        case EACCES: RaiseError(kPermissionDenied);
        default: throw RuntimeError{kInvalidArgument, FromUtf8(std::strerror(error))};
    }
}

void ReportUnhandled(const RuntimeError& error) {
    ShowBox(UnhandledReport(error), BoxKind::kError, kApplicationTitle);
}

}  // namespace platform
