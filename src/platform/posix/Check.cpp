// POSIX only: see Check.h.
#include "platform/posix/Check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "mdlLauncher.h"
#include "platform/Platform.h"
#include "platform/RuntimeError.h"
#include "platform/Text.h"
#include "platform/Utf8.h"
#include "platform/posix/Environment.h"
#include "platform/posix/FileRead.h"
#include "platform/posix/PosixMessages.h"
#include "platform/posix/SettingsFile.h"
#include "platform/posix/SettingsSource.h"
#include "platform/posix/Spawn.h"

namespace platform {

namespace {

// What stands for the link's values in a planned line, and how it is shown.
// Arrays, not strings: nothing of the check runs when a link is opened.
constexpr wchar_t kHost[] = L"HOST", kPort[] = L"PORT", kPassword[] = L"PASSWORD";

// Works on its own copy, so the plan keeps the bare placeholders that CheckVersion put in. Host
// and port are replaced only where they stand joined by a colon, and the password only behind
// "-password=". A word that is just "HOST" therefore comes back unchanged.
std::string Shown(std::string word) {
    for (const auto& [placeholder, shown] : {std::pair<std::string, std::string>{"HOST:PORT", "<host>:<port>"},
                                             {"-password=PASSWORD", "-password=<password>"}}) {
        // Each search resumes behind the text just put in, so a replacement is not scanned again
        // and several placeholders in one word are all replaced.
        for (std::size_t at = word.find(placeholder); at != std::string::npos;
             at = word.find(placeholder, at + shown.size())) {
            word.replace(at, placeholder.size(), shown);
        }
    }
    return word;
}

// Both kinds that hold no usable setting leave the switch and share the last return. With no
// default label, a compiler's switch warning can point at an enumerator that is added later
// without a text of its own.
std::string SourceOf(const SettingOrigin& origin) {
    switch (origin.kind) {
        case SettingOrigin::Kind::kSettingsFile: return "[Settings] of " + ToUtf8(origin.file);
        case SettingOrigin::Kind::kPrefix:
            return "the Wine prefix " + ToUtf8(origin.prefix) +
                   (origin.recorded.empty() ? std::string() : " (" + ToUtf8(origin.recorded) + ")");
        case SettingOrigin::Kind::kUnusable: return ToUtf8(origin.problem.description);
        case SettingOrigin::Kind::kRegistry:
        case SettingOrigin::Kind::kNowhere: break;
    }
    return "nowhere: no settings.ini with [Settings], and no Wine prefix holds the game's key";
}

// Fills the report from the general to the particular, so a return or a throw on the way leaves
// what is already known in it. Source and route are set for a version that is not installed, too;
// only the plan is left out there.
VersionCheck CheckVersion(const std::wstring& key, bool installed) {
    VersionCheck check;
    check.version = ToUtf8(key);
    check.installed = installed;
    // The same read, value and plan as a click's.
    const StoredSetting game = mdlLauncher::LookUpGame(key);
    // Set before the installed test and outside the try block. An exception from LookUpGame above
    // leaves this function and becomes an UnreadSettings entry in CheckVersions, while one thrown
    // during planning is caught here and keeps the source and route.
    check.source = SourceOf(game.origin);
    switch (game.origin.kind) {
        case SettingOrigin::Kind::kSettingsFile: check.route = "settings.ini"; break;
        case SettingOrigin::Kind::kPrefix:
            check.route = "prefix";
            check.manager = ToUtf8(game.origin.manager);
            break;
        case SettingOrigin::Kind::kUnusable: check.route = "unusable"; break;
        case SettingOrigin::Kind::kRegistry:
        case SettingOrigin::Kind::kNowhere: check.route = "nowhere"; break;
    }
    if (!installed) {
        check.reason = "not-installed";
        check.problem = messages::NotInstalled(mdlLauncher::kNotAvailable);
        return check;
    }
    try {
        // Stored before the arguments are built, because GameArguments or PlanStart may throw and
        // the report should still show the text that caused it.
        check.stored = ToUtf8(game.text);
        const GameStart start{
            game, mdlLauncher::GameArguments(game.text, kHost, kPort, kPassword), {kHost, kPort, kPassword}};
        check.plan = PlanStart(start);
        // A plan that comes back without being runnable is no exception: it is reported as
        // "not-runnable" with the refusal's number and code. A thrown error takes the catch block
        // instead, so a program that is not found gets a reason of its own.
        check.wouldStart = check.plan.runnable;
        if (!check.plan.runnable) {
            check.reason = "not-runnable";
            check.problem = messages::MayNotBeRun(check.plan.program);
            // What the click reports for it, by the start's own rule.
            const RuntimeError refusal = NotRunnable(check.plan.program, check.plan.throughRunner);
            check.error = refusal.number;
            check.errorCode = CodeOf(refusal);
        }
    } catch (...) {
        // Must be called inside the handler, since it turns the exception now being handled into a
        // number and a description. The number then picks both the reason and the wording:
        // kFileNotFound gives "program-not-there", any other number "run-time-error".
        const RuntimeError error = CurrentError();
        // The platform's descriptions name what is missing; only the logic's
        // own numbers want words.
        check.error = error.number;
        check.errorCode = CodeOf(error);
        check.reason = error.number == kFileNotFound ? "program-not-there" : "run-time-error";
        check.problem = error.number == kFileNotFound ? messages::StoredProgramNotThere(error.description)
                                                      : ToUtf8(error.description);
    }
    return check;
}

// The short form for the JSON output. CheckText spells out the same flag in a sentence, so a
// change of meaning has to be made in both places.
const char* PasswordsTaken(const StartPlan& plan) {
    return plan.passesLinkWordsOn ? "any" : "simple";
}

// One text with several uses: the MIME type looked for in desktop entries, the key in
// mimeapps.list, the argument for xdg-mime and gio, and the row in the portal's permission store.
// It has to be spelt the same in all of them.
constexpr char kScheme[] = "x-scheme-handler/vo4";
// The desktop id, compared as a whole string. An installed entry under another id can still count
// as ours through DesktopIds::Ours, but the repair writes and looks for this id alone.
constexpr char kOurs[] = "vo4launcher.desktop";

// A key of one group of a desktop entry or mimeapps.list, files in the
// plain INI that settings.ini is; empty when it has none.
std::string KeyOf(const std::wstring& text, const wchar_t* group, const wchar_t* key) {
    // A key that is absent and a key with an empty value give the same empty string, so callers
    // test only for emptiness.
    std::wstring value;
    return FindIniValue(text, group, key, value) ? ToUtf8(value) : std::string();
}

// A file that cannot be read gives the same empty text as an empty file. For the callers both
// simply hold no keys, and the check goes on with the next file.
std::wstring FileText(const std::string& path) {
    std::wstring text;
    return ReadSettingsText(path, text) ? text : std::wstring();
}

bool ListHas(const std::string& list, const std::string& item) {
    // The bound is <= so that the item behind the last semicolon is looked at as well. For "a;b"
    // the items start at 0 and 2, then start becomes 4, which is past the size of 3, and the loop
    // ends. A trailing semicolon only adds an empty item.
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        if (Trim(list.substr(start, end - start)) == item) return true;
        start = end + 1;
    }
    return false;
}

// The program an Exec line starts: its first word, quoted or not.
std::string ExecProgram(const std::string& exec) {
    // In a quoted word a backslash hands on the next character as it is, so an escaped quote does
    // not end the word. The line "\"/opt/my games/run\" %u" gives /opt/my games/run. Without a
    // closing quote the rest of the line is taken.
    std::string word;
    if (!exec.empty() && exec[0] == '"') {
        for (std::size_t at = 1; at < exec.size() && exec[at] != '"'; ++at) {
            if (exec[at] == '\\' && at + 1 < exec.size()) ++at;
            word += exec[at];
        }
        return word;
    }
    // Without a blank or tab, find_first_of gives npos and substr returns the whole line. An empty
    // line gives an empty word, which the callers test before they search for the program.
    return exec.substr(0, exec.find_first_of(" \t"));
}

// Where the desktop looks for applications, first first.
std::vector<std::string> ApplicationFolders() {
    // The order matters: ReadClaimants lets the first file with a given id hide the later ones, so
    // an entry in the user's own data folder overrides the system's.
    std::vector<std::string> folders;
    const std::string home = XdgFolder("XDG_DATA_HOME", ".local/share");
    if (!home.empty()) folders.push_back(home + "/applications");
    for (const std::string& data : XdgFolders("XDG_DATA_DIRS", "/usr/local/share:/usr/share")) {
        folders.push_back(data + "/applications");
    }
    return folders;
}

// Every desktop file below a folder, with its desktop id ("kde-a.desktop"
// for kde/a.desktop).
void DesktopFiles(const std::string& folder, const std::string& idPrefix, int depth,
                  std::vector<std::pair<std::string, std::string>>& found) {
    // Recurses with the folder's name and a dash added to the prefix. The first call has depth 0
    // and only depths below 3 go further down, so files up to three folders below the start are
    // found. The bound also ends the walk where symlinks form a loop.
    const std::vector<std::string> names = FolderEntries(folder);
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        // The file test comes with the name test, so a folder whose name ends in ".desktop" falls
        // through to the other branch and is searched like any folder.
        if (EndsWith(name, ".desktop") && IsRegularFile(path)) {
            found.emplace_back(idPrefix + name, path);
        } else if (depth < 3 && IsFolder(path)) {
            DesktopFiles(path, idPrefix + name + "-", depth + 1, found);
        }
    }
}

// What a tool answers on its standard output, its first line, trimmed.
std::string FirstLineOf(const std::vector<std::string>& command) {
    // A tool that is not installed, one that fails and one that prints nothing all give an empty
    // string; callers treat the three alike. If the output has no newline, find gives npos and the
    // whole of it is taken.
    if (!FindProgramFile(command[0])) return std::string();
    std::string output, errors;
    if (RunAndWait(command, &errors, &output) != 0) return std::string();
    return Trim(output.substr(0, output.find('\n')));
}

std::string XdgMimeDefault() {
    return FirstLineOf({"xdg-mime", "query", "default", kScheme});
}

// What `gio mime` answers: its default (none when it names none, as when
// the entry's TryExec is missing or it cannot read mimeapps.list) and the
// applications it lists. The portal asks GIO the same questions.
struct GioAnswer {
    // Stays false when gio is not there or fails. That keeps "GIO names no default" apart from
    // "nobody could be asked", which AskPortal and ReachesUs judge differently.
    bool asked = false;
    std::string defaultId;
    std::vector<std::string> registered, recommended;
};

// Reads the answer line by line. The heading last seen decides through the list pointer where the
// indented lines go, and an indented line before any heading is dropped.
GioAnswer AskGio() {
    GioAnswer answer;
    if (!FindProgramFile("gio")) return answer;
    std::string output, errors;
    // LC_ALL=C keeps gio's headings in English. The comparisons below look for those English
    // words, so in a translated answer neither the default nor the lists would be found.
    if (RunAndWait({"env", "LC_ALL=C", "gio", "mime", kScheme}, &errors, &output) != 0) return answer;
    answer.asked = true;
    std::vector<std::string>* list = nullptr;
    for (std::size_t start = 0; start < output.size();) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        const std::string line = output.substr(start, end - start);
        start = end + 1;
        if (line.rfind("Default application for", 0) == 0) {
            // Searched from the right, so that a colon in the quoted type earlier in the line
            // cannot be taken for the one before the id. A line without ": " leaves defaultId
            // empty.
            const std::size_t colon = line.rfind(": ");
            if (colon != std::string::npos) answer.defaultId = Trim(line.substr(colon + 2));
        } else if (line.rfind("Registered applications", 0) == 0) {
            list = &answer.registered;
        } else if (line.rfind("Recommended applications", 0) == 0) {
            list = &answer.recommended;
        } else if (!line.empty() && line[0] == '\t' && list != nullptr) {
            list->push_back(Trim(line));
        } else {
            // Any other line ends the current list, so indented text below an unknown heading is
            // not added to the list before it.
            list = nullptr;
        }
    }
    return answer;
}

// GVariant text as gdbus prints it: the next quoted string from `at`.
bool NextQuoted(const std::string& text, std::size_t& at, std::string& value) {
    // On success `at` stands just behind the closing quote, ready for the next call. When no quote
    // is left it becomes npos, from where a further call fails as well.
    at = text.find_first_of("'\"", at);
    if (at == std::string::npos) return false;
    const char quote = text[at++];
    value.clear();
    for (; at < text.size() && text[at] != quote; ++at) {
        if (text[at] == '\\' && at + 1 < text.size()) ++at;
        value += text[at];
    }
    // Steps over the closing quote, and tells by it whether there was one. If the quote was the
    // last character, `at` now equals the size and the result is true; if the loop ran out of
    // text, `at` is one past the size and the result is false.
    ++at;
    return at <= text.size();
}

// The portal's permission store, asked over the session bus as the portal
// asks it: each sandboxed app's latest choice for vo4 and whether the
// player wants to be asked always.
void AskPermissionStore(LinksCheck& links) {
    // Fills portalStore with "asked", "unavailable" or "no session bus"; PortalSays adds a remark
    // for the last two. Only "asked" can come with remembered choices. The `opens` field of each
    // choice is left for AskPortal to decide.
    const char* bus = Environment("DBUS_SESSION_BUS_ADDRESS");
    const char* runtime = Environment("XDG_RUNTIME_DIR");
    // Without an address in the environment, the bus is expected at its usual socket, "bus" in the
    // runtime folder. Finding neither ends the question here, before gdbus is started.
    if (bus == nullptr && (runtime == nullptr || FolderIdentity(std::string(runtime) + "/bus").empty())) {
        links.portalStore = "no session bus";
        return;
    }
    std::string output, errors;
    // A missing gdbus gives -1 with no error text, so it ends as "unavailable" below, like a call
    // that failed for some other reason than a missing row.
    const int status =
        FindProgramFile("gdbus")
            ? RunAndWait({"gdbus", "call", "--session", "--timeout", "10", "--dest",
                          "org.freedesktop.impl.portal.PermissionStore", "--object-path",
                          "/org/freedesktop/impl/portal/PermissionStore", "--method",
                          "org.freedesktop.impl.portal.PermissionStore.Lookup", "desktop-used-apps", kScheme},
                         &errors, &output)
            : -1;
    if (status != 0) {
        // No row for the type is the store's answer too.
        links.portalStore = errors.find("portal.Error.NotFound") != std::string::npos ? "asked" : "unavailable";
        return;
    }
    links.portalStore = "asked";
    // ({'app': ['choice', 'count', 'threshold'], ...}, <{'always-ask': <true>}>)
    const std::size_t dataAt = output.find("}, <");
    const std::string rows = output.substr(0, dataAt);
    std::size_t at = rows.find('{');
    while (at != std::string::npos && at < rows.size()) {
        PortalChoice choice;
        std::string word;
        // Reads the app's name, which stands before its list. No further quoted string means that
        // the last row has been read.
        if (!NextQuoted(rows, at, choice.app)) break;
        const std::size_t close = rows.find(']', at);
        std::vector<std::string> words;
        while (NextQuoted(rows, at, word) && at <= close) words.push_back(word);
        // The loop above reads one quoted string too far, the next app's name, before it sees that
        // it passed the bracket. Going back to just behind the bracket lets the next round read
        // that name again. Without any bracket, `at` becomes npos and the outer loop ends.
        at = close == std::string::npos ? close : close + 1;
        // A row needs at least the chosen program and its count. The threshold may be missing or
        // blank; then the field keeps the value that PortalChoice starts with.
        if (words.size() < 2) continue;
        choice.choice = words[0];
        choice.count = static_cast<int>(std::strtol(words[1].c_str(), nullptr, 10));
        if (words.size() > 2 && !Trim(words[2]).empty())
            choice.threshold = static_cast<int>(std::strtol(words[2].c_str(), nullptr, 10));
        links.portalChoices.push_back(choice);
    }
    if (dataAt != std::string::npos) {
        const std::string data = output.substr(dataAt);
        const std::size_t key = data.find("'always-ask'");
        // Looks only at the value that follows the key: "'always-ask': <true>" matches the five
        // characters "<true", while <false> does not, and a true that belongs to another key is
        // not mistaken for it.
        links.portalAlwaysAsk = key != std::string::npos && data.compare(data.find('<', key), 5, "<true") == 0;
    }
}

// A mimeapps.list as GIO reads it (a GKeyFile): every line a blank, a '#'
// comment, a [group] or key=value inside a group, else GIO takes nothing
// of the file. A group named twice is one group, and a key named twice
// takes its later value. Each line's place is kept, so that a repair
// changes only its own line.
struct ListLine {
    // Offsets into MimeappsList::bytes, with the line ending left out of `end`. A line "a=b\r\n"
    // that begins at 10 has end 13 and next 15. On a last line without a newline, next equals end,
    // which MakeOursTheDefault uses to recognise it.
    std::size_t begin = 0, end = 0, next = 0;  // the text; its end; the next line's start
    // For a heading this is its own name, for other lines the group they lie in. Key and value are
    // trimmed, so their places in the bytes have to be found again through ValueAt.
    std::string group, key, value;
    bool isKey = false, isGroup = false;
};
struct MimeappsList {
    std::string path;
    // `readable` is false for a missing file, too, so `there` has to be tested first. A file with
    // a line GIO rejects stays readable and has its problem set.
    bool there = false, readable = true;
    std::string problem;  // why GIO takes nothing of it
    std::string bytes;
    std::vector<ListLine> lines;
    // The line that gives a key of a group its value: the last one.
    const ListLine* Find(const std::string& group, const std::string& key) const {
        // Does not stop at the first match, because the last line is the one that counts. The
        // pointer leads into `lines`, so it holds only as long as this list lives and its lines
        // are not changed. Null means that the key is not there.
        const ListLine* found = nullptr;
        for (const ListLine& line : lines) {
            if (line.isKey && line.group == group && line.key == key) found = &line;
        }
        return found;
    }
};

// 64 MiB, or 67,108,864 bytes. The same limit is used for mimeinfo.cache when the desktop database
// is updated.
constexpr std::size_t kMaxListBytes = 64u << 20;

MimeappsList ReadMimeapps(const std::string& path) {
    MimeappsList list;
    list.path = path;
    const FileRead read = ReadRegularFile(path, list.bytes, kMaxListBytes);
    list.there = read != FileRead::kMissing;
    if (read != FileRead::kRead) {
        list.readable = false;
        if (list.there) list.problem = "larger than the check reads";
        return list;
    }
    std::string group;
    std::size_t number = 0;
    // Splits the bytes into lines and keeps every one of them, blank and comment lines included.
    // The offsets stay those of the untouched bytes, which is what the repair edits.
    for (std::size_t start = 0; start < list.bytes.size();) {
        ListLine line;
        line.begin = start;
        std::size_t end = list.bytes.find('\n', start);
        // Worked out before a missing newline is turned into the end of the file, since npos + 1
        // would wrap round to 0.
        line.next = end == std::string::npos ? list.bytes.size() : end + 1;
        if (end == std::string::npos) end = list.bytes.size();
        // The first test keeps an empty line from looking at the byte before it, which belongs to
        // the previous line.
        if (end > start && list.bytes[end - 1] == '\r') --end;
        line.end = end;
        start = line.next;
        ++number;
        const std::string text = list.bytes.substr(line.begin, line.end - line.begin);
        const std::string trimmed = Trim(text);
        if (trimmed.empty() || trimmed[0] == '#') {
        } else if (trimmed[0] == '[' && trimmed.back() == ']') {
            group = trimmed.substr(1, trimmed.size() - 2);
            line.isGroup = true;
        } else if (trimmed.find('=') != std::string::npos && !group.empty()) {
            const std::size_t equals = trimmed.find('=');
            line.isKey = true;
            line.key = Trim(trimmed.substr(0, equals));
            line.value = Trim(trimmed.substr(equals + 1));
        } else if (list.problem.empty()) {
            // Only the first bad line is named, but parsing goes on behind it. PlanChanges can
            // therefore still see whether such a list removes associations for the scheme.
            list.problem =
                "GIO cannot read it (line " + std::to_string(number) + " is no [group], key=value or # comment)";
        }
        line.group = group;
        list.lines.push_back(line);
    }
    return list;
}

// Every mimeapps.list in the order GIO takes them: in each folder the
// lists of the running desktop ($XDG_CURRENT_DESKTOP's parts in order, in
// lower case) before mimeapps.list; the user's settings, the system's, then
// the application folders.
std::vector<std::string> MimeappsPaths() {
    std::vector<std::string> desktops;
    if (const char* current = Environment("XDG_CURRENT_DESKTOP")) {
        std::string name;
        // The loop also runs for the terminating NUL, so the last name is stored like those before
        // a colon. Empty parts are dropped. "ubuntu:GNOME" gives ubuntu and gnome.
        for (const char* c = current;; ++c) {
            if (*c == ':' || *c == '\0') {
                if (!name.empty()) desktops.push_back(AsciiLower(name));
                name.clear();
                if (*c == '\0') break;
            } else {
                name += *c;
            }
        }
    }
    std::vector<std::string> folders;
    const std::string config = XdgFolder("XDG_CONFIG_HOME", ".config");
    if (!config.empty()) folders.push_back(config);
    for (const std::string& folder : XdgFolders("XDG_CONFIG_DIRS", "/etc/xdg")) folders.push_back(folder);
    for (const std::string& folder : ApplicationFolders()) folders.push_back(folder);
    std::vector<std::string> paths;
    // For the desktops ubuntu and gnome each folder gives three paths: ubuntu-mimeapps.list,
    // gnome-mimeapps.list, mimeapps.list. They are listed whether the files exist or not;
    // StoredChoice skips missing ones, and the repair may create one of them.
    for (const std::string& folder : folders) {
        for (const std::string& desktop : desktops) paths.push_back(folder + "/" + desktop + "-mimeapps.list");
        paths.push_back(folder + "/mimeapps.list");
    }
    return paths;
}

// The list whose [Default Applications] entry for the scheme wins, and that
// entry: "vo4launcher.desktop in ~/.config/kde-mimeapps.list". A list GIO
// cannot read is passed over, as GIO passes it over, and named.
std::string StoredChoice(std::string* id = nullptr, std::string* unreadable = nullptr) {
    // The first list that decides ends the search. Both pointers may be null; `id` is written only
    // when a choice is found, and `unreadable` keeps the first list passed over, even if a later
    // one decides.
    for (const std::string& path : MimeappsPaths()) {
        const MimeappsList list = ReadMimeapps(path);
        if (!list.there) continue;
        if (!list.problem.empty()) {
            if (unreadable != nullptr && unreadable->empty()) *unreadable = path + ": " + list.problem;
            continue;
        }
        const ListLine* line = list.Find("Default Applications", kScheme);
        // An entry with an empty value decides nothing, so the search goes on with the next list.
        if (line == nullptr || line->value.empty()) continue;
        // Only the first id of the value is taken: "a.desktop;b.desktop;" gives a.desktop. Whether
        // a desktop file of that id is installed is not looked at here.
        const std::string first = Trim(line->value.substr(0, line->value.find(';')));
        if (id != nullptr) *id = first;
        return first + " in " + path;
    }
    return std::string();
}

// What the portal does with a vo4:// link from a sandboxed browser.
std::string PortalSays(const LinksCheck& links) {
    // Expects AskPortal to have run, as that sets `portal` to one of three words and each choice's
    // `opens`. The always-ask setting, a store that gave no answer and the remembered choices are
    // added behind the first part.
    std::string said = links.portal == "unknown" ? "unknown (no gio to ask what GIO recommends)"
                       : links.portal == "opens"
                           ? "starts " + links.portalOpens + " without asking"
                           : "asks which program to use (" + std::to_string(links.gioRecommended.size()) +
                                 " recommended by GIO, and no scheme of its own list)";
    if (links.portalAlwaysAsk) said += "; the player set always-ask for vo4 links";
    if (links.portalStore != "asked") {
        said += "; remembered choices: unknown (" + links.portalStore + ")";
    }
    for (const PortalChoice& choice : links.portalChoices) {
        said += "; " + (choice.app.empty() ? std::string("an app outside a sandbox") : choice.app) + " chose " +
                choice.choice + " " + std::to_string(choice.count) + " of " + std::to_string(choice.threshold) +
                " times" + (choice.opens ? ", so it starts that without asking" : "");
    }
    return said;
}

// The one line that gets the portal past its chooser.
std::string PortalRemedy(const LinksCheck& links) {
    // Comes first because with always-ask on, neither a count nor a threshold has any effect, so
    // recording a choice would not help. The command in the other text stores the three words that
    // AskPermissionStore reads: the choice without ".desktop", count 3 and threshold 3, so the
    // threshold is already reached.
    if (links.portalAlwaysAsk) {
        return "the player asked the portal to ask every time for vo4 links; nothing skips its chooser until "
               "that is turned off\n";
    }
    return "the desktop portal asks which program to use, as " + std::to_string(links.gioRecommended.size()) +
           " programs are recommended for vo4; choose VO4 Launcher there three times and it asks no more, or "
           "record that choice for your browser now: gdbus call --session --dest "
           "org.freedesktop.impl.portal.PermissionStore --object-path /org/freedesktop/impl/portal/PermissionStore "
           "--method org.freedesktop.impl.portal.PermissionStore.SetPermission desktop-used-apps true " +
           std::string(kScheme) +
           " BROWSER \"['vo4launcher', '3', '3']\" (BROWSER: the browser's app id, such as "
           "org.mozilla.firefox for a Flatpak or snap.firefox for a Snap)\n";
}

// Each desktop id's first file: what GIO loads for it, whatever it claims;
// and this program, known by its file, however an Exec line spells it.
struct DesktopIds {
    // Pairs of id and path, each id once, since ReadClaimants adds only files that no earlier one
    // shadows. Entries that do not claim vo4 are in it as well, so any id that gio or xdg-mime
    // names can be looked up.
    std::vector<std::pair<std::string, std::string>> first;
    std::string self;

    std::string PathOf(const std::string& id) const {
        for (const auto& [found, path] : first) {
            if (found == id) return path;
        }
        return std::string();
    }
    // Goes from the id to the file, to the program in its Exec line, and compares that program's
    // identity with the running one's. The id itself proves nothing: a vo4launcher.desktop that
    // starts another program is not ours.
    bool Ours(const std::string& id) const {
        const std::string path = PathOf(id);
        // Without the test of `self`, two identities that could not be found would both be empty
        // and compare as equal.
        if (path.empty() || self.empty()) return false;
        const std::string program = ExecProgram(KeyOf(FileText(path), L"Desktop Entry", L"Exec"));
        const std::optional<std::string> file = program.empty() ? std::nullopt : FindProgramFile(program);
        return file && IsRunnable(*file) && FolderIdentity(*file) == self;
    }
};

// Every desktop file that claims vo4 links, in the order the desktop looks.
DesktopIds ReadClaimants(LinksCheck& links) {
    DesktopIds ids;
    // On Linux this link leads to the file of the running process, so the comparison does not
    // depend on how the program was called. If it gives nothing, no entry counts as ours.
    ids.self = FolderIdentity("/proc/self/exe");
    std::vector<std::string> seen;
    for (const std::string& folder : ApplicationFolders()) {
        std::vector<std::pair<std::string, std::string>> files;
        DesktopFiles(folder, "", 0, files);
        for (const auto& [id, path] : files) {
            const std::wstring entry = FileText(path);
            const bool hidden = KeyOf(entry, L"Desktop Entry", L"Hidden") == "true";
            // An id is noted before the filter below, so an entry that is hidden or does not claim
            // vo4 still shadows a later file with the same id. Moving the filter up would let a
            // system entry count that the user's own file overrides.
            const bool shadowed = std::find(seen.begin(), seen.end(), id) != seen.end();
            seen.push_back(id);
            if (!shadowed) ids.first.emplace_back(id, path);
            if (hidden || !ListHas(KeyOf(entry, L"Desktop Entry", L"MimeType"), kScheme)) continue;
            LinkClaimant claimant;
            claimant.id = id;
            claimant.path = path;
            claimant.shadowed = shadowed;
            const std::string program = ExecProgram(KeyOf(entry, L"Desktop Entry", L"Exec"));
            const std::optional<std::string> file = program.empty() ? std::nullopt : FindProgramFile(program);
            // Falls back to the word from the Exec line when no such file is found, so that the
            // report can name what is missing.
            claimant.program = file ? *file : program;
            claimant.programThere = file && IsRunnable(*file);
            claimant.ours = claimant.programThere && !ids.self.empty() && FolderIdentity(*file) == ids.self;
            links.claimants.push_back(std::move(claimant));
        }
    }
    return ids;
}

// Which handlers the portal's remembered choices start without asking.
struct Remembered {
    // Both can be true, when two sandboxed apps remember different programs. ReachesUs then
    // refuses because of `other`, even though one app does reach us.
    bool ours = false, other = false;
};

// The portal (open-uri.c): for vo4, no scheme of its own list, it starts
// a handler without asking only when GIO recommends exactly one (then the
// default, else that one) or when the sandboxed app's latest choice
// reached its threshold; never with always-ask.
Remembered AskPortal(LinksCheck& links, const DesktopIds& ids) {
    // Needs gioAsked, gioDefault and gioRecommended filled beforehand. Returns only what
    // remembered choices lead to; the answer for an app without one is left in `portal` and
    // `portalOpens`.
    AskPermissionStore(links);
    const auto exists = [&](const std::string& app) { return !app.empty() && !ids.PathOf(app + ".desktop").empty(); };
    const auto withoutSuffix = [](std::string id) {
        return EndsWith(id, ".desktop") ? id.substr(0, id.size() - 8) : id;
    };
    const std::size_t choices = links.gioRecommended.size();
    // The default goes before the one recommended program. The suffix is taken off to match the
    // form that the store's choices have, and added again where an id is looked up.
    const std::string onlyOne = !links.gioDefault.empty() ? withoutSuffix(links.gioDefault)
                                : choices > 0             ? withoutSuffix(links.gioRecommended[0])
                                                          : std::string();
    if (!links.gioAsked) {
        links.portal = "unknown";
    } else if (choices == 1 && !links.portalAlwaysAsk) {
        links.portal = "opens";
        links.portalOpens = onlyOne + ".desktop";
    } else {
        links.portal = "asks";
    }
    links.portalWouldAsk = links.portal == "asks";
    Remembered remembered;
    for (PortalChoice& choice : links.portalChoices) {
        const bool known = exists(choice.choice);
        // With two recommended programs, a count of 2 against a threshold of 3 still asks and a
        // count of 3 starts the program, provided its desktop file exists. With exactly one
        // recommended, the count does not matter. A threshold of INT_MAX is never taken as
        // reached.
        choice.opens = links.gioAsked && !links.portalAlwaysAsk && choice.threshold != INT_MAX &&
                       (choices == 1 || (known && choice.count >= choice.threshold));
        if (!choice.opens) continue;
        // A remembered program that is no longer installed can get here only when there is a
        // single recommended one, and then that one, or the default, is what opens.
        const std::string opened = known ? choice.choice : onlyOne;
        (ids.Ours(opened + ".desktop") ? remembered.ours : remembered.other) = true;
    }
    return remembered;
}

// Every answer there is must be ours; without gio, the stored choice,
// else the only claimant.
bool ReachesUs(const LinksCheck& links, const DesktopIds& ids, const std::string& storedId,
               const Remembered& remembered) {
    // Shadowed files are not counted, because another file stands in their place. If exactly one
    // claimant is left, it serves as the answer when there is neither a gio nor a stored choice.
    std::size_t shown = 0;
    for (const LinkClaimant& claimant : links.claimants) shown += claimant.shadowed ? 0 : 1;
    // An empty answer means that xdg-mime is missing or names nothing, and is not held against us.
    // A named program that is not ours is.
    const bool xdgMimeOurs = links.xdgMimeDefault.empty() || links.xdgMimeDefaultOurs;
    std::string onlyClaimant;
    for (const LinkClaimant& claimant : links.claimants) {
        if (!claimant.shadowed && shown == 1) onlyClaimant = claimant.id;
    }
    // With gio's answer at hand, the stored choice is not consulted. Without it, two claimants and
    // no stored choice leave the id empty, which no desktop file has, so the result is false.
    const bool gioOurs = links.gioAsked ? links.gioDefaultOurs : ids.Ours(storedId.empty() ? onlyClaimant : storedId);
    // An unknown portal passes. One that opens without asking must open ours, and one that asks
    // needs at least one app whose remembered choice starts ours.
    const bool portalOurs =
        links.portal == "unknown" || (links.portal == "opens" ? ids.Ours(links.portalOpens) : remembered.ours);
    return xdgMimeOurs && gioOurs && portalOurs && !remembered.other;
}

// The user's data folder, when it has a blank and holds our desktop file.
std::string XdgMimeMisses(const LinksCheck& links) {
    const std::string data = XdgFolder("XDG_DATA_HOME", ".local/share");
    const bool oursInData = std::any_of(links.claimants.begin(), links.claimants.end(), [&](const LinkClaimant& c) {
        // The same folder by identity, however either path is spelt.
        const std::string applications = FolderIdentity(data + "/applications");
        // The test for an empty identity keeps two folders that cannot be found from being taken
        // for the same one. The id and shadow tests come first, so only an entry that is in force
        // counts.
        return c.id == kOurs && !c.shadowed && !applications.empty() &&
               FolderIdentity(c.path.substr(0, c.path.find_last_of('/'))) == applications;
    });
    return data.find(' ') != std::string::npos && oursInData ? data : std::string();
}

}  // namespace

// The order of the steps matters: ids have to be read before any "ours" is decided, AskPortal
// needs GIO's answers, and ReachesUs needs all of them. It asks the tools and reads files but
// changes nothing, so RepairLinks can call it before and after its work.
LinksCheck CheckLinks() {
    LinksCheck links;
    links.xdgMimeDefault = XdgMimeDefault();
    const GioAnswer gio = AskGio();
    links.gioAsked = gio.asked;
    links.gioDefault = gio.defaultId;
    // When gio lists no recommended programs, the registered ones stand in for them, and their
    // number then decides whether the portal is expected to ask.
    links.gioRecommended = gio.recommended.empty() ? gio.registered : gio.recommended;
    std::string storedId;
    links.storedChoice = StoredChoice(&storedId, &links.unreadableList);
    const DesktopIds ids = ReadClaimants(links);
    links.gioDefaultPath = ids.PathOf(links.gioDefault);
    links.gioDefaultOurs = ids.Ours(links.gioDefault);
    links.xdgMimeDefaultOurs = ids.Ours(links.xdgMimeDefault);
    const Remembered remembered = AskPortal(links, ids);
    links.reachUs = ReachesUs(links, ids, storedId, remembered);
    links.xdgMimeMisses = XdgMimeMisses(links);
    return links;
}

namespace {

// The list with ours first in it, the rest kept.
std::string OursFirst(const std::string& value) {
    // "a.desktop;vo4launcher.desktop;b.desktop" becomes
    // "vo4launcher.desktop;a.desktop;b.desktop;". The others keep their order, empty items vanish,
    // and ours appears once even if it was listed twice.
    std::string rest;
    for (std::size_t start = 0; start < value.size();) {
        std::size_t end = value.find(';', start);
        if (end == std::string::npos) end = value.size();
        const std::string item = Trim(value.substr(start, end - start));
        if (!item.empty() && item != kOurs) rest += item + ";";
        start = end + 1;
    }
    return std::string(kOurs) + ";" + rest;
}

std::string Without(const std::string& value, const std::string& id) {
    // Returns an empty string when nothing else was listed; TakeBackRemoval then deletes the whole
    // line instead of leaving a key without a value.
    std::string rest;
    for (std::size_t start = 0; start < value.size();) {
        std::size_t end = value.find(';', start);
        if (end == std::string::npos) end = value.size();
        const std::string item = Trim(value.substr(start, end - start));
        if (!item.empty() && item != id) rest += item + ";";
        start = end + 1;
    }
    return rest;
}

std::string LineEnding(const std::string& bytes) {
    // The first line decides for the whole file, so added lines match the rest of it. A file with
    // no newline at all gets "\n".
    const std::size_t end = bytes.find('\n');
    return end != std::string::npos && end > 0 && bytes[end - 1] == '\r' ? "\r\n" : "\n";
}

// The file a list's path names, through any symlinks; the path itself when
// there is none yet.
std::string RealFile(const std::string& path) {
    // With a null buffer realpath allocates the result, which has to be freed here. Resolving
    // matters because Replace renames over the path: done on a symlink, that would put a plain
    // file in place of the link and leave its target as it was.
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) return path;
    std::string file = real;
    std::free(real);
    return file;
}

// Why a new version of the file could not replace it; empty when it did. A
// new file beside the real one, with its mode, renamed over it: a reader
// sees the old bytes or the new ones.
std::string Replace(const std::string& file, const std::string& bytes, mode_t mode) {
    const std::string folder = file.substr(0, file.rfind('/'));
    MakeFolders(folder);
    // In the same folder as the file, because rename replaces a file in one step only within one
    // file system. mkstemp writes the chosen name over the X's, so the string must be a writable
    // one.
    std::string temporary = folder + "/.vo4launcher-XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return folder + ": " + std::strerror(errno);
    // mkstemp creates the file for its owner alone, so the wanted mode is set before any byte is
    // written.
    bool written = fchmod(fd, mode) == 0;
    // write may take fewer bytes than offered, so `at` moves on by what was taken and the rest is
    // offered again. An interrupted call is repeated; any other error, or a result of 0, ends the
    // loop as a failure.
    for (std::size_t at = 0; written && at < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        at += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    // Kept now, because the close below may change errno before the message is made.
    const int error = errno;
    // The bytes are forced to the disk before the rename, so that after a crash the name does not
    // lead to a file whose contents never arrived.
    written = written && fsync(fd) == 0;
    close(fd);
    // The rename is tried only when everything was written. On either failure the temporary file
    // is removed and the old one stays in place.
    if (!written || rename(temporary.c_str(), file.c_str()) != 0) {
        const std::string why = std::strerror(written ? errno : error);
        unlink(temporary.c_str());
        return file + ": " + why;
    }
    return std::string();
}

// The user's own lists, first first, each as read.
std::vector<MimeappsList> UserLists(const std::string& config, const std::string& data) {
    std::vector<MimeappsList> lists;
    for (const std::string& path : MimeappsPaths()) {
        // `data` already ends in "/applications/", so only `config` gets a slash added. The slash
        // keeps a neighbour such as ".config2" from matching. Lists that do not exist are kept
        // with `there` false, as the target may be one that has yet to be made.
        if (path.rfind(config + "/", 0) == 0 || path.rfind(data, 0) == 0) lists.push_back(ReadMimeapps(path));
    }
    return lists;
}

// The list that gets ours: the first of the settings folder that chooses a
// default for vo4, else the settings folder's mimeapps.list.
std::size_t TargetList(const std::vector<MimeappsList>& lists, const std::string& config) {
    // The size stands for "none found yet". The first pass goes in order of precedence, so the
    // list that already decides is the one changed; ours in a lower list would have no effect.
    std::size_t target = lists.size();
    for (std::size_t i = 0; i < lists.size() && target == lists.size(); ++i) {
        if (lists[i].path.rfind(config + "/", 0) == 0 && lists[i].problem.empty() &&
            lists[i].Find("Default Applications", kScheme) != nullptr) {
            target = i;
        }
    }
    if (target == lists.size()) {
        // This path is in the lists whenever `config` is the settings folder, since MimeappsPaths
        // adds it whether the file exists or not.
        target = std::find_if(lists.begin(), lists.end(),
                              [&](const MimeappsList& l) { return l.path == config + "/mimeapps.list"; }) -
                 lists.begin();
    }
    return target;
}

// Each change as a place in the bytes read, what goes and what comes.
struct Edit {
    // A length of 0 inserts, and an empty text deletes. The places count in the original bytes, so
    // the edits of a list have to be applied from the end backwards.
    std::size_t at, length;
    std::string text;
};

// Where a key line's value begins.
std::size_t ValueAt(const MimeappsList& list, const ListLine& line) {
    // Holds only for a line with isKey set, which is sure to contain a '='. What stands before it,
    // the key and its spacing, is left as the user wrote it.
    return list.bytes.find('=', line.begin) + 1;
}

// A list's removal of ours taken back, and said so.
void TakeBackRemoval(const MimeappsList& list, std::vector<Edit>& edits, std::string& said) {
    const ListLine* removed = list.Find("Removed Associations", kScheme);
    if (removed != nullptr && ListHas(removed->value, kOurs)) {
        const std::string rest = Without(removed->value, kOurs);
        if (rest.empty()) {
            // Deletes up to `next`, so the line ending goes too and no blank line is left behind.
            // The other branch stops at `end` and keeps the ending.
            edits.push_back({removed->begin, removed->next - removed->begin, ""});
        } else {
            edits.push_back({ValueAt(list, *removed), removed->end - ValueAt(list, *removed), rest});
        }
        said += "In " + list.path + ", [Removed Associations] no longer removes " + kOurs + ".\n";
    }
}

// Ours first in the list's default for vo4, its line made where there is none.
void MakeOursTheDefault(const MimeappsList& list, std::vector<Edit>& edits) {
    // Four cases: a default line exists, its heading ends the file, its heading has lines below
    // it, or there is no such group. The new text uses the file's own line ending in each.
    const std::string eol = LineEnding(list.bytes);
    const std::string entry = std::string(kScheme) + "=" + kOurs + ";";
    const ListLine* chosen = list.Find("Default Applications", kScheme);
    const ListLine* header = nullptr;
    for (const ListLine& line : list.lines) {
        if (line.isGroup && line.group == "Default Applications") header = &line;
    }
    if (chosen != nullptr) {
        // When ours is first already, no edit is made. The bytes then stay the same, and
        // PlanChanges leaves the list alone unless a removal is taken back.
        if (Trim(chosen->value.substr(0, chosen->value.find(';'))) != kOurs) {
            edits.push_back({ValueAt(list, *chosen), chosen->end - ValueAt(list, *chosen), OursFirst(chosen->value)});
        }
    } else if (header != nullptr && header->next == header->end) {
        edits.push_back({header->end, 0, eol + entry});  // the header ends the file
    } else if (header != nullptr) {
        // Directly below the heading, so the entry is sure to lie in this group, whatever groups
        // follow.
        edits.push_back({header->next, 0, entry + eol});
    } else {
        // Without this test the heading would be glued to a last line that has no newline. For an
        // empty or new file the result is just the heading and the entry.
        const bool ended = list.bytes.empty() || list.bytes.back() == '\n';
        edits.push_back({list.bytes.size(), 0, (ended ? "" : eol) + "[Default Applications]" + eol + entry + eol});
    }
}

// A list's new bytes, and what a repair says of them once read back.
struct Change {
    // An index into the same vector of lists that PlanChanges was given, so that vector must not
    // be reordered before WriteChanges has run.
    std::size_t list;
    std::string bytes, said;
};

// The changes to the lists; why none can be made, when a list in the way
// cannot be read.
std::string PlanChanges(const std::vector<MimeappsList>& lists, std::size_t target, std::vector<Change>& changes) {
    // Only plans; no file is touched here. When the returned text is not empty, `changes` may
    // already hold entries for earlier lists, and the caller has to drop them.
    for (std::size_t i = 0; i < lists.size(); ++i) {
        const MimeappsList& list = lists[i];
        // A missing list has nothing to take back. The target is the exception: it is built up
        // from empty bytes and created by the write.
        if (!list.there && i != target) continue;
        if (!list.problem.empty() || (list.there && !list.readable)) {
            // A list with a bad line stops the repair only if it is the target or has a removal
            // line for the scheme. Otherwise it is passed over and left as it is.
            if (i == target || list.Find("Removed Associations", kScheme) != nullptr || !list.readable) {
                return list.path + ": " + (list.problem.empty() ? "cannot be read" : list.problem) +
                       "; nothing changed.\n";
            }
            continue;
        }
        std::vector<Edit> edits;
        std::string said;
        TakeBackRemoval(list, edits, said);
        if (i == target) MakeOursTheDefault(list, edits);
        // From the last place up, so that every earlier place stays where it was.
        std::sort(edits.begin(), edits.end(), [](const Edit& x, const Edit& y) { return x.at > y.at; });
        std::string bytes = list.bytes;
        for (const Edit& edit : edits) bytes.replace(edit.at, edit.length, edit.text);
        // Only lists whose bytes differ are written, so a second repair in a row changes no file.
        if (bytes != list.bytes) changes.push_back({i, bytes, said});
    }
    return std::string();
}

// Every file to write is writable, or none is written: why not, if not.
std::string NotWritable(const std::vector<MimeappsList>& lists, const std::vector<Change>& changes) {
    // Runs over all changes before the first write, so one read-only list cannot leave the others
    // half repaired. A file that does not exist yet passes, since stat fails for it.
    for (const Change& change : changes) {
        const std::string file = RealFile(lists[change.list].path);
        struct stat info {};
        // A list made read-only was made so on purpose, whoever runs this.
        if (stat(file.c_str(), &info) == 0 && ((info.st_mode & S_IWUSR) == 0 || access(file.c_str(), W_OK) != 0)) {
            char mode[8];
            // Prints the permission bits as chmod takes them, in four octal digits: a read-only
            // file shows as 0444.
            std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
            return file + " is not writable (mode " + mode + "), so nothing changed; make it writable (chmod u+w '" +
                   file + "') and run --repair again, or edit it yourself.\n";
        }
    }
    return std::string();
}

// Writes each change; says what each list now holds, as read back.
std::string WriteChanges(const std::vector<MimeappsList>& lists, const std::vector<Change>& changes) {
    std::string said;
    for (const Change& change : changes) {
        const MimeappsList& list = lists[change.list];
        const std::string file = RealFile(list.path);
        struct stat info {};
        // An existing file keeps its permission bits, because the rename puts a new file in its
        // place; a new list gets 0644.
        const mode_t mode = stat(file.c_str(), &info) == 0 ? info.st_mode & 07777 : 0644;
        const std::string failed = Replace(file, change.bytes, mode);
        if (!failed.empty()) {
            // One failure does not stop the rest, as each list is replaced on its own. RepairLinks
            // judges the final state by a new check and not by these messages.
            said += "Could not write " + failed + "; it is as it was.\n";
            continue;
        }
        // Said only as read back.
        const MimeappsList now = ReadMimeapps(list.path);
        const ListLine* was = list.Find("Default Applications", kScheme);
        const ListLine* is = now.Find("Default Applications", kScheme);
        // Reports a change of default only if the value in the file now differs from the one read
        // before. `was` is null when the list had no entry for the scheme.
        if (is != nullptr && (was == nullptr || was->value != is->value)) {
            said += "In " + list.path + (file != list.path ? " (" + file + ")" : std::string()) +
                    ", the default for vo4:// links: " + (was == nullptr ? "(none)" : was->value) + " -> " + is->value +
                    "\n";
        }
        const ListLine* removed = now.Find("Removed Associations", kScheme);
        if (!change.said.empty() && (removed == nullptr || !ListHas(removed->value, kOurs))) said += change.said;
    }
    return said;
}

// GIO knows a desktop file in the user's folder from that folder's database.
std::string UpdateDesktopDatabase(const LinkClaimant& ours, const std::string& data) {
    // `data` ends in a slash, which is cut off for the tool's argument and the message. An entry
    // outside the user's folder is left alone, as its database belongs to the system.
    const std::string applications = data.substr(0, data.size() - 1);
    if (ours.path.rfind(data, 0) == 0 && FindProgramFile("update-desktop-database")) {
        std::string cacheBefore, cacheAfter;
        // The result is not needed: without a cache the text stays empty, and a cache made by the
        // tool then counts as a change. The update is mentioned only if the bytes differ.
        ReadRegularFile(applications + "/mimeinfo.cache", cacheBefore, kMaxListBytes);
        if (RunAndWait({"update-desktop-database", "-q", applications}) == 0 &&
            ReadRegularFile(applications + "/mimeinfo.cache", cacheAfter, kMaxListBytes) == FileRead::kRead &&
            cacheAfter != cacheBefore) {
            return "Updated the desktop database of " + applications + ".\n";
        }
    }
    return std::string();
}

}  // namespace

// Goes through the conditions first, then plans, tests that all files can be written, writes, and
// checks again. Each step before the writing returns with its reason in `said` and leaves `done`
// as RepairResult starts it.
RepairResult RepairLinks() {
    RepairResult result;
    const LinksCheck before = CheckLinks();
    const auto ours = std::find_if(before.claimants.begin(), before.claimants.end(),
                                   [](const LinkClaimant& c) { return c.id == kOurs && !c.shadowed; });
    if (ours == before.claimants.end()) {
        result.said = "No vo4launcher.desktop is installed: install the package, then run --repair again.\n";
        return result;
    }
    // Making an entry the default whose program is missing would only lead links nowhere, so the
    // repair stops before it touches a list.
    if (!ours->programThere) {
        result.said =
            ours->path + " starts " + ours->program + messages::kNotThere + messages::kReinstallOrRemoveCopy + ".\n";
        return result;
    }
    const std::string config = XdgFolder("XDG_CONFIG_HOME", ".config");
    if (config.empty()) {
        result.said = "No home folder ($HOME), so no settings folder to write: nothing changed.\n";
        return result;
    }
    // The user's own lists, first first: the one that wins gets ours; any
    // that removes ours from the scheme stops.
    const std::string data = XdgFolder("XDG_DATA_HOME", ".local/share") + "/applications/";
    const std::vector<MimeappsList> lists = UserLists(config, data);
    std::vector<Change> changes;
    // Up to the writing, a text in `said` means a reason to stop. That is why NotWritable is asked
    // only while it is empty, and why the return below comes before WriteChanges.
    result.said = PlanChanges(lists, TargetList(lists, config), changes);
    if (result.said.empty()) result.said = NotWritable(lists, changes);
    if (!result.said.empty()) return result;
    result.said += WriteChanges(lists, changes);
    result.said += UpdateDesktopDatabase(*ours, data);
    if (result.said.empty())
        result.said = "Nothing to do: vo4launcher.desktop is already the default for vo4:// links.\n";
    const LinksCheck after = CheckLinks();
    // Decided by a full new check, not by the writes: a system without gio or with a portal that
    // still asks may need more than the lists. `done` can also be true when nothing had to be
    // changed.
    result.done = after.reachUs;
    if (after.portalWouldAsk) result.said += PortalRemedy(after);
    if (!result.done) result.said += "vo4:// links still do not reach vo4launcher: see vo4launcher --check.\n";
    return result;
}

std::vector<VersionCheck> CheckVersions() {
    return CheckVersions(mdlLauncher::kVersions);
}

// A read of the settings that fails (libyaml gone, a prefix settings.ini
// names that is not there) fails a click of every version the same way: each
// version says so, and the rest of the check is still made.
namespace {

// Has the same fields as a normal entry, so both reports print it without a special case. The
// error's description serves as source and as problem.
VersionCheck UnreadSettings(const std::wstring& key, const RuntimeError& error) {
    VersionCheck check;
    check.version = ToUtf8(key);
    check.source = "unread: " + ToUtf8(error.description);
    check.route = "unusable";
    check.reason = "run-time-error";
    check.problem = ToUtf8(error.description);
    check.error = error.number;
    check.errorCode = CodeOf(error);
    return check;
}

}  // namespace

std::vector<VersionCheck> CheckVersions(mdlLauncher::VersionTable versions) {
    std::vector<VersionCheck> checks;
    try {
        // Has to come before the loop below, which dereferences each version's `have`. If it
        // throws, every version gets the same error, so the result still has one entry for each.
        mdlLauncher::ReadVersionAvailability(versions);
    } catch (...) {
        const RuntimeError error = CurrentError();
        for (const mdlLauncher::GameVersion& version : versions)
            checks.push_back(UnreadSettings(std::wstring(version.key), error));
        return checks;
    }
    for (const mdlLauncher::GameVersion& version : versions) {
        // Inside the loop, so a lookup that fails for one version leaves the entries of the others
        // standing.
        try {
            checks.push_back(CheckVersion(std::wstring(version.key), *version.have));
        } catch (...) {
            checks.push_back(UnreadSettings(std::wstring(version.key), CurrentError()));
        }
    }
    return checks;
}

std::string CheckText(const LinksCheck& links, const std::vector<VersionCheck>& versions) {
    const auto orNone = [](const std::string& text) { return text.empty() ? std::string("(none)") : text; };
    std::string text = "Links (who opens vo4:// links for this user)\n";
    text +=
        "  default:       " + orNone(links.xdgMimeDefault) + " (xdg-mime), " + orNone(links.gioDefault) + " (GIO)\n";
    if (!links.xdgMimeMisses.empty()) {
        text += "  note:          xdg-mime splits its list of data folders at blanks, so it never sees " +
                links.xdgMimeMisses +
                " and the desktop file there; GIO does. xdg-open outside GNOME, KDE, Xfce and the like asks "
                "xdg-mime, and then opens no vo4:// link (\"file ... does not exist\"). The .deb or .rpm package, "
                "whose desktop file lies in /usr/share, has no such folder in the way\n";
    }
    text += "  stored choice: " + orNone(links.storedChoice) + "\n";
    if (!links.unreadableList.empty()) text += "  ignored list:  " + links.unreadableList + "\n";
    for (const LinkClaimant& claimant : links.claimants) {
        // The order of the cases matters: a shadowed file is reported as hidden even if it would
        // start this program, because the desktop does not use it.
        text += "  claimant:      " + claimant.id + " " + claimant.path + ": " +
                (claimant.shadowed      ? "hidden by an earlier file of the same name"
                 : claimant.ours        ? "ours, starting " + claimant.program
                 : claimant.id == kOurs ? "starts " + claimant.program +
                                              (claimant.programThere ? messages::kNotThisProgram : messages::kNotThere)
                                        : "another program's") +
                "\n";
    }
    if (links.claimants.empty()) text += "  claimant:      none: no desktop file says it opens vo4:// links\n";
    if (!links.gioDefaultPath.empty()) {
        text += "  GIO starts:    " + links.gioDefaultPath +
                (links.gioDefaultOurs ? " (this program)" : " (not this program)") + "\n";
    }
    text += "  portal:        " + PortalSays(links) + "\n";
    // The entry in force under our id. It may be absent or start another program, and the cases
    // below need both facts to name the right cause.
    const auto named = std::find_if(links.claimants.begin(), links.claimants.end(),
                                    [](const LinkClaimant& c) { return c.id == kOurs && !c.shadowed; });
    // The first case that fits is the one printed, so the narrow causes stand before the general
    // advice to run --repair. A new case has to go before the last one, and before any wider one
    // that would catch it.
    if (links.reachUs) {
        text += "  links reach vo4launcher\n";
    } else if (links.gioAsked && links.gioDefault.empty() && named != links.claimants.end() && named->ours) {
        text +=
            "  links do not reach vo4launcher: GIO names no default (an entry whose TryExec is missing, or a "
            "mimeapps.list it cannot read); vo4launcher --repair makes ours the default\n";
    } else if (links.gioDefaultOurs && links.portalWouldAsk) {
        text += "  links do not reach vo4launcher from a Snap or Flatpak browser: " + PortalRemedy(links);
    } else if (named == links.claimants.end() && !links.gioDefaultOurs) {
        text += "  links do not reach vo4launcher: no vo4launcher.desktop is installed; install the package\n";
    } else if (named != links.claimants.end() && !named->programThere) {
        text += "  links do not reach vo4launcher: " + named->path + " starts " + named->program + messages::kNotThere +
                messages::kReinstallOrRemoveCopy + "\n";
    } else if (named != links.claimants.end() && !named->ours) {
        text += "  links do not reach vo4launcher: " + named->path + " starts " + named->program +
                messages::kNotThisProgram + messages::kReinstallOrRemoveCopy + "\n";
    } else {
        text += "  links do not reach vo4launcher: vo4launcher --repair makes it the default\n";
    }
    text += "\nVersions (what a vo4:// link for each would start)\n";
    for (const VersionCheck& check : versions) {
        text += "\n  " + check.version + ": " + (check.wouldStart ? "would start" : "would not start") + "\n";
        text += "    setting from: " + check.source + "\n";
        if (!check.stored.empty()) text += "    stored:       " + check.stored + "\n";
        if (!check.problem.empty()) text += "    why not:      " + check.problem + "\n";
        // The plan's fields mean something only for a version that would start; for the others the
        // reason above is the last line.
        if (!check.wouldStart) continue;
        text += "    program:      " + check.plan.program + "\n";
        std::string words;
        // Words are joined by a blank without quoting, so this line is for reading: a word that
        // holds a blank cannot be told from two. The JSON keeps them as separate items.
        for (const std::string& word : check.plan.arguments) words += (words.empty() ? "" : " ") + Shown(word);
        text += "    arguments:    " + words + "\n";
        for (const auto& [name, value] : check.plan.environment)
            text += "    variable:     " + name + "=" + value + "\n";
        text += std::string("    passwords:    ") +
                (check.plan.passesLinkWordsOn ? "any (the route hands the link's texts to the game unchanged)"
                                              : "simple ones only: ASCII letters, digits and . _ - +") +
                "\n";
        if (!check.plan.passesLinkWordsOn && !check.plan.whyOnlySimpleTexts.empty())
            text += "    because:      " + check.plan.whyOnlySimpleTexts + "\n";
    }
    const auto skipped = SkippedManagerFiles();
    if (!skipped.empty()) text += "\nManagers' files passed over (the rest are read as if these were not there)\n";
    for (const auto& [file, why] : skipped) text += "  " + file + ": " + why + "\n";
    return text;
}

std::string CheckJson(const LinksCheck& links, const std::vector<VersionCheck>& versions) {
    nlohmann::json claimants = nlohmann::json::array();
    for (const LinkClaimant& claimant : links.claimants) {
        // In nlohmann's initializer lists, a list whose every element is a pair beginning with a
        // string becomes an object. Each claimant is therefore one object in the array.
        claimants.push_back({{"id", claimant.id},
                             {"path", claimant.path},
                             {"ours", claimant.ours},
                             {"program", claimant.program},
                             {"programThere", claimant.programThere},
                             {"shadowed", claimant.shadowed}});
    }
    nlohmann::json remembered = nlohmann::json::array();
    for (const PortalChoice& choice : links.portalChoices) {
        remembered.push_back({{"app", choice.app},
                              {"choice", choice.choice},
                              {"count", choice.count},
                              {"threshold", choice.threshold},
                              {"opens", choice.opens}});
    }
    // All of these keys are written every time, with an empty string or false where nothing was
    // found, so a reader of the JSON need not test whether they exist.
    const nlohmann::json linkFacts = {{"xdgMimeDefault", links.xdgMimeDefault},
                                      {"xdgMimeDefaultOurs", links.xdgMimeDefaultOurs},
                                      {"gioDefault", links.gioDefault},
                                      {"gioAsked", links.gioAsked},
                                      {"gioDefaultPath", links.gioDefaultPath},
                                      {"gioDefaultOurs", links.gioDefaultOurs},
                                      {"gioRecommended", links.gioRecommended},
                                      {"storedChoice", links.storedChoice},
                                      {"unreadableList", links.unreadableList},
                                      {"claimants", claimants},
                                      {"portal", links.portal},
                                      {"portalOpens", links.portalOpens},
                                      {"portalWouldAsk", links.portalWouldAsk},
                                      {"portalStore", links.portalStore},
                                      {"portalAlwaysAsk", links.portalAlwaysAsk},
                                      {"portalChoices", remembered},
                                      {"reachUs", links.reachUs},
                                      {"xdgMimeMisses", links.xdgMimeMisses}};
    nlohmann::json list = nlohmann::json::array();
    for (const VersionCheck& check : versions) {
        nlohmann::json entry = {
            {"version", check.version}, {"installed", check.installed},   {"source", check.source},
            {"route", check.route},     {"manager", check.manager},       {"reason", check.reason},
            {"stored", check.stored},   {"wouldStart", check.wouldStart}, {"problem", check.problem},
            {"error", check.error},     {"errorCode", check.errorCode}};
        // Unlike the fields above, these keys exist only for a version that would start. The
        // placeholders are shown the same way as in CheckText.
        if (check.wouldStart) {
            nlohmann::json arguments = nlohmann::json::array(), environment = nlohmann::json::object();
            for (const std::string& word : check.plan.arguments) arguments.push_back(Shown(word));
            // An object holds each name once, so if the plan names a variable twice, the later
            // value is the one written.
            for (const auto& [name, value] : check.plan.environment) environment[name] = value;
            entry["program"] = check.plan.program;
            entry["arguments"] = arguments;
            entry["environment"] = environment;
            entry["passwords"] = PasswordsTaken(check.plan);
            if (!check.plan.passesLinkWordsOn) entry["passwordsBecause"] = check.plan.whyOnlySimpleTexts;
        }
        list.push_back(entry);
    }
    // Invalid UTF-8 in a path is shown replaced, never a failure.
    nlohmann::json skipped = nlohmann::json::array();
    for (const auto& [file, why] : SkippedManagerFiles()) skipped.push_back({{"file", file}, {"why", why}});
    // Indented by two blanks. The false leaves characters outside ASCII as UTF-8 instead of
    // escaping them.
    return nlohmann::json{{"links", linkFacts}, {"versions", list}, {"skippedManagerFiles", skipped}}.dump(
               2, ' ', false, nlohmann::json::error_handler_t::replace) +
           "\n";
}

int CheckStatus(const LinksCheck& links, const std::vector<VersionCheck>& versions) {
    for (const VersionCheck& check : versions) {
        // One version is enough, but both facts are needed: a game that would start is no use if
        // links do not reach us. With no versions at all the status is 1.
        if (check.wouldStart && links.reachUs) return 0;
    }
    return 1;
}

}  // namespace platform
