// POSIX only: see WinePrefix.h.
#include "platform/posix/WinePrefix.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/Text.h"
#include "platform/Utf8.h"
#include "platform/posix/FileRead.h"
#include "platform/posix/WineRegistry.h"

namespace platform {

namespace {

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// The SID is taken from the comment near the head of user.reg. The file holds the path with each
// backslash doubled, so the marker spells doubled backslashes too. The rest of that line is the
// SID.
std::wstring UserSidOf(const std::string& userReg) {
    // ";; All keys relative to REGISTRY\\User\\S-1-5-21-..."
    const std::string marker = "REGISTRY\\\\User\\\\";
    const std::size_t at = userReg.find(marker);
    // A match far into the file would be some value's text and not the head comment, so it counts
    // as no SID. The caller then leaves out what hangs on the user's profile.
    if (at == std::string::npos || at > 4096) return std::wstring();
    const std::size_t start = at + marker.size();
    const std::size_t end = userReg.find_first_of("\r\n", start);
    return FromUtf8(userReg.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

// Wine writes "#arch=win32" or "#arch=win64" at the head of its files;
// empty when a file does not say.
std::string ArchOf(std::string_view registryText) {
    const std::size_t at = registryText.find("#arch=");
    // Both known words are five characters long, so "#arch=win64" gives "win64". The limit keeps
    // text deep in the file from passing as the head's word.
    return at != std::string_view::npos && at < 4096 ? std::string(registryText.substr(at + 6, 5)) : std::string();
}

// The head's word decides when there is one. Otherwise the "(x86)" folder value is the sign of a
// 64-bit prefix, whatever it holds.
bool IsWin64(const std::string& systemReg, const std::vector<RegistryValue>& windowsKey) {
    const std::string arch = ArchOf(systemReg);
    if (!arch.empty()) return arch == "win64";
    return FindRegistryValue(windowsKey, L"ProgramFilesDir (x86)") != nullptr;
}

// The variables gathered so far, by upper-case name. Read expands with what Set has stored up to
// that moment, so the order of calls decides which references resolve.
class Variables {
public:
    void Set(const std::wstring& name, const std::wstring& value) {
        // An empty value never replaces or clears an earlier one. Callers can therefore pass on
        // what Read gave for a missing value without a check.
        if (!value.empty()) values_[AsciiUpper(name)] = value;
    }
    // A stored value as a program sees it: an expandable one expanded
    // with what is known so far; one that grows past the limit is dropped.
    std::wstring Read(const RegistryValue* value) const {
        if (value == nullptr || value->type == RegistryType::kOther) return std::wstring();
        if (value->type == RegistryType::kString) return value->data;
        std::wstring expanded;
        return ExpandVariables(value->data, values_, expanded) ? expanded : std::wstring();
    }
    // One Environment branch: its plain values first, then its expandable
    // ones by name, as the registry lists them to Wine.
    void SetBranch(const std::vector<RegistryValue>& branch) {
        // Plain values go in first so that expandable ones can refer to them. Among the expandable
        // ones only names already set resolve: with A as "%B%" and B expandable as well, A is read
        // first and keeps "%B%" unless B was known before.
        std::vector<const RegistryValue*> expandable;
        for (const RegistryValue& value : branch) {
            if (value.type == RegistryType::kString) Set(value.name, value.data);
            // The pointers reach into the caller's branch, which must stay unchanged until the
            // loop below is done.
            if (value.type == RegistryType::kExpandString) expandable.push_back(&value);
        }
        std::stable_sort(expandable.begin(), expandable.end(), [](const RegistryValue* a, const RegistryValue* b) {
            return AsciiUpper(a->name) < AsciiUpper(b->name);
        });
        for (const RegistryValue* value : expandable) {
            // A name written twice: the last one holds, as Wine loads it.
            if (FindRegistryValue(branch, value->name) == value) Set(value->name, Read(value));
        }
    }
    std::map<std::wstring, std::wstring> Take() { return std::move(values_); }

private:
    std::map<std::wstring, std::wstring> values_;
};

}  // namespace

// The file is read twice at most in parts: a first pass in pieces notes the offsets of sections
// whose key line may be ours, then those sections are read again by offset and parsed until one
// yields the key.
PrefixKey ReadPrefixKey(const std::string& prefix, const std::wstring& keyPath) {
    PrefixKey key;
    std::size_t size = 0;
    const int fd = OpenRegularFile(prefix + "/user.reg", kMaxRegistryBytes, key.read, size);
    if (fd < 0) return key;
    // A prefix's user.reg runs to megabytes of other programs' keys. It is
    // read through a room small enough to stay in the processor's cache
    // (copying all of it into one large room cost several times the
    // reading), and only the sections whose key line may name ours are read
    // again, whole, for ReadRegistryKeys.
    constexpr std::size_t kPiece = 128 << 10;
    // Being static, both rooms outlive the call and keep their largest size, so two calls must not
    // run at the same time.
    static FileBytes piece;    // one room for every prefix looked at
    static FileBytes section;  // likewise
    // A small file in a room of its own size: fresh pages cost more than
    // reading it.
    const std::size_t room = std::min(kPiece, size + 1);
    if (piece.room < room) {
        piece.data.reset(new char[room]);
        piece.room = room;
    }
    piece.size = 0;
    // A path with a character past ASCII makes the filter let every key line through. The result
    // is the same, but each section is then read again until ours is found.
    const KeyLineFilter filter({keyPath});
    struct Section {
        std::size_t start, end;  // its key line's offset; the next key line's, or the end
    };
    std::vector<Section> sections;
    bool open = false;       // the last section waits for its end
    std::size_t offset = 0;  // of the room's first byte; the room always begins a line
    std::size_t total = 0;
    bool ended = false;
    while (key.read == FileRead::kRead && !ended) {
        if (piece.size == piece.room) GrowRoom(piece, kMaxRegistryBytes + 1);  // one line longer than the room
        key.read = ReadMore(fd, piece, kMaxRegistryBytes, total, ended);
        if (key.read != FileRead::kRead) break;
        const std::string_view text = piece.view();
        // The offset stays 0 until a first whole line has been consumed, so the head is looked at
        // before it is moved out of the room.
        if (offset == 0) key.arch = ArchOf(text);
        const std::size_t lastLine = text.rfind('\n');
        // Only whole lines are examined, for a key line cut in two could be misjudged. With
        // "[A]\n" and "\"x\"=1\n" followed by "[Soft", whole is 10 and the last five characters
        // wait for the next piece. At the end of the file the last line counts even without a
        // newline.
        const std::size_t whole = ended ? text.size() : lastLine == std::string_view::npos ? 0 : lastLine + 1;
        for (std::size_t at = 0; (at = text.find('[', at)) < whole; ++at) {
            if (at > 0 && text[at - 1] != '\n') continue;  // not a key line
            // The section before ends here, whether or not this key is wanted. This must come
            // before `open` is set anew for the new key line.
            if (open) sections.back().end = offset + at;
            open = filter.MayName(text.substr(at, whole - at));
            if (open) sections.push_back({offset + at, 0});
        }
        // The unfinished line moves to the front, where the next read continues it. The ranges may
        // overlap, hence memmove. Adding `whole` to the offset keeps file positions right.
        std::memmove(piece.data.get(), piece.data.get() + whole, piece.size - whole);
        piece.size -= whole;
        offset += whole;
    }
    // No key line follows the last section, so it ends with the file.
    if (open) sections.back().end = total;
    if (key.read == FileRead::kRead) {
        // The filter also lets through key lines it cannot decide on, so a section may prove to be
        // another key's. The first one that really names ours ends the search.
        for (const Section& found : sections) {
            const std::size_t length = found.end - found.start;
            if (section.room < length) {
                section.data.reset(new char[length]);
                section.room = length;
            }
            section.size = 0;
            // pread may give less than asked and is then continued from where it stopped. An
            // interrupted call is repeated; an error or an early end leaves the section as short
            // as it is.
            while (section.size < length) {
                const ssize_t got = pread(fd, section.data.get() + section.size, length - section.size,
                                          static_cast<off_t>(found.start + section.size));
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) break;
                section.size += static_cast<std::size_t>(got);
            }
            auto values = ReadRegistryKeys(section.view(), {keyPath}, true);
            // A key that is there without values is in the map too, so it ends the search with an
            // empty list.
            if (values.count(keyPath) != 0) {
                key.values = std::move(values[keyPath]);
                break;
            }
        }
    }
    close(fd);
    return key;
}

std::map<std::wstring, std::wstring> PrefixVariables(const std::string& prefix) {
    const std::wstring nt = L"Software\\Microsoft\\Windows NT\\CurrentVersion";
    const std::wstring windows = L"Software\\Microsoft\\Windows\\CurrentVersion";
    const std::wstring profiles = nt + L"\\ProfileList";
    const std::wstring machineEnvironment = L"System\\CurrentControlSet\\Control\\Session Manager\\Environment";
    const std::wstring shellFolders = windows + L"\\Explorer\\Shell Folders";
    std::string systemReg, userReg;
    ReadRegularFile(prefix + "/system.reg", systemReg, kMaxRegistryBytes);
    ReadRegularFile(prefix + "/user.reg", userReg, kMaxRegistryBytes);
    const std::wstring userSid = UserSidOf(userReg);
    const std::wstring profile = profiles + L"\\" + userSid;
    // One pass over each file gathers all the keys needed. A key that is absent becomes an empty
    // list through operator[] below, its values read as empty, and Set then skips them.
    auto machine = ReadRegistryKeys(systemReg, {nt, windows, profiles, profile, machineEnvironment});
    auto user = ReadRegistryKeys(userReg, {shellFolders, L"Environment"});

    Variables variables;
    // The system's folders come first because later values may be stored in terms of them, such as
    // "%SystemDrive%\ProgramData".
    const std::wstring systemRoot = variables.Read(FindRegistryValue(machine[nt], L"SystemRoot"));
    variables.Set(L"SystemRoot", systemRoot);
    variables.Set(L"windir", systemRoot);
    if (systemRoot.size() >= 2 && systemRoot[1] == L':') variables.Set(L"SystemDrive", systemRoot.substr(0, 2));
    // The folders a 32-bit program is shown: in a 64-bit prefix the "(x86)"
    // ones are its Program Files.
    const auto folder = [&](const wchar_t* name) { return variables.Read(FindRegistryValue(machine[windows], name)); };
    const std::wstring programFiles = folder(L"ProgramFilesDir"), commonFiles = folder(L"CommonFilesDir");
    // With the usual folders, ProgramFiles and ProgramFiles(x86) both become "C:\Program Files
    // (x86)" and ProgramW6432 becomes "C:\Program Files".
    if (IsWin64(systemReg, machine[windows])) {
        const std::wstring programFiles32 = folder(L"ProgramFilesDir (x86)");
        const std::wstring commonFiles32 = folder(L"CommonFilesDir (x86)");
        variables.Set(L"ProgramFiles", programFiles32);
        variables.Set(L"ProgramFiles(x86)", programFiles32);
        variables.Set(L"ProgramW6432", programFiles);
        variables.Set(L"CommonProgramFiles", commonFiles32);
        variables.Set(L"CommonProgramFiles(x86)", commonFiles32);
        variables.Set(L"CommonProgramW6432", commonFiles);
    } else {
        variables.Set(L"ProgramFiles", programFiles);
        variables.Set(L"CommonProgramFiles", commonFiles);
    }
    const std::wstring programData = variables.Read(FindRegistryValue(machine[profiles], L"ProgramData"));
    variables.Set(L"ProgramData", programData);
    variables.Set(L"ALLUSERSPROFILE", programData);
    variables.Set(L"PUBLIC", variables.Read(FindRegistryValue(machine[profiles], L"Public")));
    const std::wstring userProfile =
        userSid.empty() ? std::wstring() : variables.Read(FindRegistryValue(machine[profile], L"ProfileImagePath"));
    variables.Set(L"USERPROFILE", userProfile);
    if (userProfile.size() > 2 && userProfile[1] == L':') {
        variables.Set(L"HOMEDRIVE", userProfile.substr(0, 2));
        variables.Set(L"HOMEPATH", userProfile.substr(2));
        variables.Set(L"USERNAME", userProfile.substr(userProfile.find_last_of(L'\\') + 1));
    }
    variables.Set(L"APPDATA", variables.Read(FindRegistryValue(user[shellFolders], L"AppData")));
    variables.Set(L"LOCALAPPDATA", variables.Read(FindRegistryValue(user[shellFolders], L"Local AppData")));
    // The machine's branch goes before the user's, so a user's value replaces the machine's of the
    // same name, and an expandable one can still refer to the value it replaces.
    variables.SetBranch(machine[machineEnvironment]);
    variables.SetBranch(user[L"Environment"]);
    return variables.Take();
}

// For example, "c:/Games//Foo./../Bar.exe. " becomes "c:\Games\Bar.exe": the empty name is
// skipped, Foo is added and taken away again, and the last name loses its blank and period.
std::wstring NormalizeWindowsPath(const std::wstring& path) {
    if (path.size() < 3 || path[1] != L':' || !IsSeparator(path[2])) return std::wstring();
    // Setting this bit lowers an ASCII letter for the range check only; the result keeps the drive
    // letter as given.
    const wchar_t drive = path[0] | 0x20;
    if (drive < L'a' || drive > L'z') return std::wstring();
    std::vector<std::wstring> names;
    // The bound includes path.size() so that a path ending in a separator yields one more, empty,
    // last name. The folder before it is thus not treated as the last.
    for (std::size_t start = 3; start <= path.size();) {
        std::size_t end = start;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        std::wstring name = path.substr(start, end - start);
        const bool last = end == path.size();
        start = end + 1;
        if (name == L"..") {
            // At the root there is nothing to take away, and the ".." is simply dropped.
            if (!names.empty()) names.pop_back();
            continue;
        }
        if (name.empty() || name == L".") continue;
        if (last) {
            while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) name.pop_back();
        } else if (name.back() == L'.') {
            name.pop_back();
        }
        if (!name.empty()) names.push_back(std::move(name));
    }
    std::wstring full = path.substr(0, 2) + L"\\";
    for (std::size_t i = 0; i < names.size(); ++i) full += (i == 0 ? L"" : L"\\") + names[i];
    return full;
}

std::string UnixPathIn(const std::string& prefix, const std::wstring& windowsPath) {
    const std::wstring full = NormalizeWindowsPath(windowsPath);
    if (full.empty()) return std::string();
    std::string path = prefix + "/dosdevices/" + static_cast<char>(full[0] | 0x20) + ":";
    // Each name is looked up in the folder found so far. A drive's root has no names, so the loop
    // does not run and the drive's own entry is returned.
    for (std::size_t start = 3; start < full.size();) {
        std::size_t end = full.find(L'\\', start);
        if (end == std::wstring::npos) end = full.size();
        const std::string name = ToUtf8(full.substr(start, end - start));
        start = end + 1;
        struct stat info {};
        // The exact spelling is tried first. It saves listing the folder, and it decides between
        // names that differ only in case.
        if (stat((path + "/" + name).c_str(), &info) == 0) {
            path += "/" + name;
            continue;
        }
        DIR* folder = opendir(path.c_str());
        std::string match;
        // Both sides of the comparison go through FromUtf8 and AsciiUpper, so they are converted
        // alike.
        const std::wstring wanted = AsciiUpper(FromUtf8(name));
        for (dirent* entry; folder != nullptr && (entry = readdir(folder)) != nullptr;) {
            if (AsciiUpper(FromUtf8(entry->d_name)) == wanted) match = entry->d_name;
        }
        if (folder != nullptr) closedir(folder);
        // A folder that cannot be opened ends here as well, as does a path that goes on below a
        // plain file.
        if (match.empty()) return std::string();
        path += "/" + match;
    }
    return path;
}

std::optional<std::wstring> FindFileIn(const std::string& prefix, const std::wstring& windowsName) {
    const std::string path = UnixPathIn(prefix, windowsName);
    // UnixPathIn also finds folders, which do not count here.
    if (path.empty() || !IsRegularFile(path)) return std::nullopt;
    return windowsName;
}

std::wstring WineCommandLine(const std::vector<std::wstring>& arguments) {
    std::wstring line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::wstring& argument = arguments[i];
        // The program is always quoted, and so is an empty argument.
        const bool space = i == 0 || argument.empty() || argument.find_first_of(L" \t") != std::wstring::npos;
        const bool quote = argument.find(L'"') != std::wstring::npos;
        if (i > 0) line += L' ';
        if (space) line += L'"';
        // Without blanks or quotes the argument is copied as it stands, and its backslashes stay
        // single.
        if (!space && !quote) {
            line += argument;
            continue;
        }
        std::size_t backslashes = 0;
        for (const wchar_t c : argument) {
            if (c == L'\\') {
                ++backslashes;
            } else {
                // The run of n backslashes before a quote is already in the line; n + 1 more make
                // 2n + 1, which reads back as n backslashes and a literal quote. So a\"b becomes
                // a\\\"b.
                if (c == L'"') line.append(backslashes + 1, L'\\');
                backslashes = 0;
            }
            line += c;
        }
        if (space) {
            line.append(backslashes, L'\\');
            line += L'"';
        }
    }
    return line;
}

}  // namespace platform
