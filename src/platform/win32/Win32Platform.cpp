// Windows only: the contract's services on Windows (wWinMain's command line,
// the registry branch the game's installer writes, MessageBoxW,
// CreateProcessW). Everything platform-independent belongs in the shared
// files above.
#include "platform/win32/Win32Platform.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/Program.h"
#include "platform/StoredCommand.h"
#include "platform/Text.h"
#include "platform/WindowsCommandLine.h"
#include "platform/win32/Win32Messages.h"

namespace platform {

static_assert(kMbOk == MB_OK && kMbIconInformation == MB_ICONINFORMATION);

namespace {

const wchar_t* g_commandLine = L"";

// Not in every SDK's headers.
constexpr DWORD kErrorElevationRequired = 740;

// Reads a value as it is stored, without expanding anything: Wine's
// RegGetValueW writes past a short buffer while it expands.
bool ReadRegistryValue(HKEY key, const std::wstring& name, DWORD& type, std::vector<wchar_t>& value) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD bytes = 0;
        if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) return false;
        // Room for a terminating NUL that the stored value may lack.
        value.assign(bytes / sizeof(wchar_t) + 2, L'\0');
        bytes = static_cast<DWORD>((value.size() - 1) * sizeof(wchar_t));
        const LSTATUS status =
            RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &bytes);
        if (status == ERROR_MORE_DATA) continue;  // it grew meanwhile
        if (status != ERROR_SUCCESS) return false;
        value.resize(bytes / sizeof(wchar_t));
        return true;
    }
    return false;
}

std::wstring ExpandEnvironment(const std::wstring& text) {
    std::vector<wchar_t> expanded(text.size() + 1);
    for (;;) {
        const DWORD needed =
            ExpandEnvironmentStringsW(text.c_str(), expanded.data(), static_cast<DWORD>(expanded.size()));
        if (needed == 0) return text;
        if (needed <= expanded.size()) return std::wstring(expanded.data());
        expanded.resize(needed);
    }
}

}  // namespace

std::optional<std::wstring> FindWindowsFile(const std::wstring& name) {
    if (name.find_first_of(L"\\/:") == std::wstring::npos) {
        std::vector<wchar_t> found(MAX_PATH);
        for (int attempt = 0; attempt < 2; ++attempt) {
            const DWORD length =
                SearchPathW(nullptr, name.c_str(), nullptr, static_cast<DWORD>(found.size()), found.data(), nullptr);
            if (length == 0) return std::nullopt;
            if (length < found.size()) {
                const DWORD attributes = GetFileAttributesW(found.data());
                if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
                    return std::nullopt;
                return std::wstring(found.data(), length);
            }
            found.resize(length + 1);
        }
        return std::nullopt;
    }
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
    return name;
}

namespace {

// A file's or folder's identity: its volume's serial number and its index.
struct FileId {
    DWORD volume = 0, high = 0, low = 0;
    bool operator==(const FileId& other) const {
        return volume == other.volume && high == other.high && low == other.low;
    }
};

std::optional<FileId> IdOf(const std::wstring& path) {
    const HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information{};
    const BOOL got = GetFileInformationByHandle(handle, &information);
    CloseHandle(handle);
    if (!got) return std::nullopt;
    return FileId{information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow};
}

std::wstring FullPath(const std::wstring& path) {
    std::vector<wchar_t> full(MAX_PATH);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) return path;
        if (length < full.size()) return std::wstring(full.data(), length);
        full.resize(length + 1);
    }
    return path;
}

// Whether a file lies in the Windows folder or below it, by what the file
// system says of each folder above it (never by how the path is spelt).
bool InWindowsFolder(const std::wstring& file) {
    wchar_t folder[MAX_PATH + 1] = {};
    const UINT length = GetSystemWindowsDirectoryW(folder, MAX_PATH);
    if (length == 0 || length > MAX_PATH) return true;  // unknown: the strict side
    const std::optional<FileId> windows = IdOf(folder);
    if (!windows) return true;
    std::wstring path = FullPath(file);
    for (;;) {
        const std::size_t separator = path.find_last_of(L"\\/");
        if (separator == std::wstring::npos || separator + 1 == path.size()) return false;
        path.resize(separator);
        // A drive root keeps its separator.
        const std::wstring parent = path.size() == 2 && path[1] == L':' ? path + L"\\" : path;
        if (IdOf(parent) == windows) return true;
        if (parent != path) return false;
    }
}

// What a file's first bytes say of it; nothing when they cannot be read.
std::optional<ProgramFacts> HeadFactsOf(const std::wstring& file) {
    const HANDLE handle =
        CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    unsigned char head[kProgramHeadBytes];
    DWORD got = 0;
    const BOOL read = ReadFile(handle, head, sizeof head, &got, nullptr);
    CloseHandle(handle);
    return read ? std::optional<ProgramFacts>(FactsOfHead(head, got)) : std::nullopt;
}

ProgramFacts FactsOf(const std::wstring& file) {
    ProgramFacts facts = HeadFactsOf(file).value_or(ProgramFacts{});
    // Wine's own programs are the system's wherever they lie.
    facts.system = facts.system || InWindowsFolder(file);
    return facts;
}

// A word names a file or folder as the started program opens it: relative
// to the folder it inherits, ours.
bool ExistsHere(const std::wstring& word) {
    return GetFileAttributesW(word.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// What CreateProcessW starts as it is: a PE file, or a batch file through
// cmd (and a .com file, which Windows still knows). Anything else, such as
// a shortcut, it refuses; Wine instead may start nothing and say success.
bool CreateProcessRuns(const std::wstring& file, FileKind kind) {
    if (kind == FileKind::kPortableExecutable) return true;
    std::wstring name = file.substr(std::min(file.find_last_of(L"\\/:") + 1, file.size()));
    for (wchar_t& c : name) c = static_cast<wchar_t>(c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c);
    const std::size_t dot = name.find_last_of(L'.');
    const std::wstring extension = dot == std::wstring::npos ? std::wstring() : name.substr(dot);
    return extension == L".bat" || extension == L".cmd" || extension == L".com";
}

// No Wine on Windows itself.
std::optional<std::wstring> NoWineFile(const std::wstring&, const std::wstring&) {
    return std::nullopt;
}
ProgramFacts NoWineFacts(const std::wstring&, const std::wstring&) {
    return ProgramFacts{};
}
bool NoWineExists(const std::wstring&, const std::wstring&) {
    return false;
}

}  // namespace

void SetCommandLineText(const wchar_t* afterProgramName) {
    g_commandLine = afterProgramName != nullptr ? afterProgramName : L"";
}

std::wstring ArgumentText() {
    return g_commandLine;
}

std::optional<std::wstring> ReadRegistryText(HKEY root, const std::wstring& key, const std::wstring& name) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS) return std::nullopt;
    DWORD type = REG_NONE;
    std::vector<wchar_t> value;
    const bool read = ReadRegistryValue(handle, name, type, value);
    RegCloseKey(handle);
    if (!read || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
    // The text ends at its first NUL, as the stored string does.
    const std::wstring text(value.data(), std::find(value.begin(), value.end(), L'\0') - value.begin());
    return type == REG_EXPAND_SZ ? ExpandEnvironment(text) : text;
}

std::wstring GetSetting(const std::wstring& application, const std::wstring& section, const std::wstring& key,
                        const std::wstring& defaultText) {
    // Where the game's installer writes the launcher's settings.
    return ReadRegistryText(HKEY_CURRENT_USER, SettingsBranch(application, section), key).value_or(defaultText);
}

StoredSetting StoredCommandHere(const std::wstring& key, const std::wstring& text) {
    StoredSetting setting;
    setting.key = key;
    setting.origin.kind = SettingOrigin::Kind::kRegistry;
    setting.present = true;
    setting.text = text;
    setting.program = ResolveStoredCommand(text, FindWindowsFile);
    return setting;
}

StoredSetting ReadStoredCommand(const std::wstring& application, const std::wstring& section, const std::wstring& key) {
    const std::wstring branch = SettingsBranch(application, section);
    const std::optional<std::wstring> text = ReadRegistryText(HKEY_CURRENT_USER, branch, key);
    StoredSetting setting = StoredCommandHere(key, text.value_or(std::wstring()));
    setting.present = text.has_value();
    setting.origin.application = application;
    setting.origin.section = section;
    setting.origin.file = L"HKEY_CURRENT_USER\\" + branch;
    return setting;
}

std::wstring SettingsBranch(const std::wstring& application, const std::wstring& section) {
    return L"Software\\VB and VBA Program Settings\\" + application + L"\\" + section;
}

void ShowMessage(const std::wstring& prompt, MessageStyle style, const std::wstring& title) {
    MessageBoxW(nullptr, prompt.c_str(), title.empty() ? kApplicationTitle.c_str() : title.c_str(), style);
}

bool SameFile(const std::wstring& one, const std::wstring& other) {
    const std::optional<FileId> id = IdOf(one);
    return id && id == IdOf(other);
}

std::wstring CreateProcessLine(const GameStart& start) {
    const StoredProgram& program = start.game.program;
    const std::wstring rest = JoinArguments(start.arguments);
    // Nothing there: the line as stored, for CreateProcessW to say why.
    return program.Found() ? LineToStart(program, rest) : start.game.text + rest;
}

StartPlan PlanStart(const GameStart& start) {
    // The program is the one the settings read resolved.
    StartPlan plan;
    const StoredProgram& program = start.game.program;
    if (!program.Found()) return plan;
    plan.program = program.file;
    // What the program receives, as its runtime splits the line.
    plan.arguments = SplitCommandLine(L"x " + program.arguments);
    plan.arguments[0] = program.written;
    plan.arguments.insert(plan.arguments.end(), start.arguments.begin(), start.arguments.end());
    // One that cannot be read is CreateProcessW's to refuse (access denied).
    const std::optional<ProgramFacts> head = HeadFactsOf(program.file);
    plan.runnable = !head || CreateProcessRuns(program.file, head->kind);
    plan.passesLinkWordsOn = PassesLinkWordsOn(start.game.text, program,
                                               {LinkRouteProbe::Start::kCreateProcess, FindWindowsFile, FactsOf,
                                                ExistsHere, NoWineFile, NoWineFacts, NoWineExists},
                                               &plan.whyOnlySimpleTexts);
    return plan;
}

void StartProcess(const GameStart& start, int windowStyle) {
    const StartPlan plan = PlanStart(start);
    const StoredProgram& program = start.game.program;
    if (program.Found()) {
        // On the strict side: refused before anything is started.
        if (!plan.runnable) throw messages::NotAProgram(program.file);
        RequireSafeForRoute(plan.passesLinkWordsOn, start.linkTexts, start.game.text, start.arguments);
    } else {
        // Nothing there to start. CreateProcessW says exactly why, given a
        // line that nothing could read a command in.
        bool simple = true;
        for (const std::wstring& text : start.linkTexts) simple = simple && IsSimpleLinkText(text);
        if (!simple) RaiseError(kFileNotFound);
    }
    // Joined here only, for CreateProcessW, which may write into it.
    const std::wstring joined = CreateProcessLine(start);
    std::vector<wchar_t> line(joined.begin(), joined.end());
    line.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(windowStyle);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        const DWORD error = GetLastError();
        switch (error) {
            // However Windows says it, the game's executable is not there.
            case ERROR_FILE_NOT_FOUND:
            case ERROR_PATH_NOT_FOUND:
            case ERROR_INVALID_DRIVE:
            case ERROR_BAD_NETPATH:
            case ERROR_BAD_NET_NAME:
            case ERROR_INVALID_NAME:
            case ERROR_BAD_PATHNAME: RaiseError(kFileNotFound);
            // It is there, but this user may not start it as they are.
            case ERROR_ACCESS_DENIED:
            case kErrorElevationRequired: RaiseError(kPermissionDenied);
            default: {
                // Named as the program that was started.
                throw messages::StartRefused(error, program.Found() ? program.file : program.written);
            }
        }
    }
    // Not watched: the game runs on its own.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

void ShowUnhandledReport(const RuntimeError& error) {
    MessageBoxW(nullptr, FormatUnhandledReport(error).c_str(), kApplicationTitle.c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace platform
