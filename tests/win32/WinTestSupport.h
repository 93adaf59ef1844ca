// The real Windows pieces for the tests under Wine: registry values in the
// test's own prefix, processes started with an exact command line, and
// message boxes found, read and dismissed like a user would.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace wintest {

// Every value under a key and its subkeys, for comparing before and after.
inline void Snapshot(HKEY root, const std::wstring& path, std::map<std::wstring, std::wstring>& out) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD nameLength = 256, type = 0;
        BYTE data[4096];
        DWORD dataLength = sizeof data;
        if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data, &dataLength) != ERROR_SUCCESS) break;
        out[path + L"\\" + name] =
            std::to_wstring(type) + L":" + std::wstring(reinterpret_cast<wchar_t*>(data), dataLength / sizeof(wchar_t));
    }
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD nameLength = 256;
        if (RegEnumKeyExW(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        Snapshot(root, path + L"\\" + name, out);
    }
    RegCloseKey(key);
}

// A path of the build folder as the Windows side sees it.
std::wstring WindowsPath(const char* unixPath);

struct SeenBox {
    std::wstring title;
    std::wstring text;
    std::wstring icon;  // "none", "information", "error", "warning", "question" or "unknown"
    bool asksYesOrNo = false;
};

// Runs `show`, which shows one message box of this process, and reads and
// closes that box from another thread.
SeenBox ShowAndRead(const std::function<void()>& show);

struct Outcome {
    DWORD exitCode;
    std::vector<SeenBox> boxes;
    // With `countStarted`: every process of its job, itself included, each
    // ended before RunAndWatch returns (or after a few seconds): 1 when it
    // started nothing. Else 0.
    DWORD processes;
};

// Starts a program with exactly this command line, closes every message box
// it shows (a box that asks Yes or No gets `answer`), and waits for it to
// end; with `countStarted`, in a job of its own, and for whatever it started
// too. An installer's helpers may outlive it: its tests leave this off.
Outcome RunAndWatch(const std::wstring& commandLine, bool countStarted = false, int answer = IDNO);

// Waits for a message box of a process whose image has this file name, reads
// and closes it; false after a few seconds without one.
bool WatchBoxOfImage(const std::wstring& imageName, SeenBox& seen);

// HKEY_CURRENT_USER\Software\VB and VBA Program Settings\<application>, as an
// installer writes it; removed again at the end.
class ScopedSettings {
public:
    explicit ScopedSettings(std::wstring application);
    ~ScopedSettings();
    ScopedSettings(const ScopedSettings&) = delete;
    ScopedSettings& operator=(const ScopedSettings&) = delete;
    void Set(const std::wstring& section, const std::wstring& key, const std::wstring& value, DWORD type = REG_SZ);
    void SetNumber(const std::wstring& section, const std::wstring& key, DWORD value);
    static bool Exists(const std::wstring& application);

private:
    std::wstring branch_;
};

// Sets an environment variable for the processes this one starts, and puts
// it back at the end.
class ScopedEnvironment {
public:
    ScopedEnvironment(const wchar_t* name, const std::wstring& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::wstring name_;
};

// A fresh file name in the system's temporary folder, removed at the end.
class TempFile {
public:
    TempFile();
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::wstring& path() const { return path_; }

private:
    std::wstring path_;
};

// A batch wrapper, as players write them, in a fresh folder of the system's
// temporary folder: it starts `game` with whatever it was given (%*). Removed
// at the end, with the folder and a canary file that an attack would write.
class ScopedBatchWrapper {
public:
    ScopedBatchWrapper(const std::wstring& folderName, const std::wstring& game);
    ~ScopedBatchWrapper();
    ScopedBatchWrapper(const ScopedBatchWrapper&) = delete;
    ScopedBatchWrapper& operator=(const ScopedBatchWrapper&) = delete;
    const std::wstring& path() const { return path_; }
    const std::wstring& canary() const { return canary_; }

private:
    std::wstring folder_, path_, canary_;
};

// What the stand-in game recorded: its GetCommandLineW(), then the argv its C
// runtime made of it. Empty when nothing arrived in a few seconds.
std::vector<std::wstring> WaitForRecord(const std::wstring& path);
bool FileExists(const std::wstring& path);
// Whether the file shows up within this time. The launcher never waits for
// what it starts, so "nothing was started" can only be seen by waiting: the
// bound is well past the time a start takes under Wine.
bool AppearsWithin(const std::wstring& path, DWORD milliseconds = 1500);

// One image of an icon group: the size and depth the group gives it, and the
// image's own bytes.
struct IconImage {
    int width, height, bitCount;
    std::string bytes;
};
// The images of a file's first icon group, in the group's order.
std::vector<IconImage> IconOf(const std::wstring& file);
// The same, as bytes only.
std::vector<std::string> IconImagesOf(const std::wstring& file);

// A file's version resource, read once.
class VersionResource {
public:
    explicit VersionResource(const std::wstring& file);
    bool Found() const { return !block_.empty(); }
    // A U.S. English (040904B0) string, or "<missing>".
    std::wstring String(const std::wstring& name) const;
    // The fixed part; all zero when there is none.
    VS_FIXEDFILEINFO Fixed() const;
    // The first language and code page of VarFileInfo, or 0.
    DWORD Translation() const;

private:
    std::vector<char> block_;
};

// Expects our program's version strings in a version resource: the names
// (FileDescription is what the browsers' prompt shows) and version 1.00.
void ExpectOurVersionStrings(const VersionResource& version);

// The line a program gets when the launcher starts `stored` followed by
// `rest`: an unquoted stored path with blanks goes in quotes (it names the
// file as a whole, and nothing is searched).
inline std::wstring AsStarted(const std::wstring& stored, const std::wstring& rest) {
    const bool quoted = !stored.empty() && stored[0] != L'"' && stored.find_first_of(L" \t") != std::wstring::npos;
    return quoted ? L"\"" + stored + L"\"" + rest : stored + rest;
}

// Windows' own split of a command line.
std::vector<std::wstring> CommandLineToArgs(const std::wstring& commandLine);

}  // namespace wintest
