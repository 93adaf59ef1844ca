#include "win32/WinTestSupport.h"

#include <gtest/gtest.h>
#include <shellapi.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace wintest {

namespace {

constexpr int kIconControl = 1088;
constexpr int kTextControl = 0xFFFF;

std::wstring WindowText(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::vector<COLORREF> Pixels(HDC source, int x, int y, int width, int height) {
    HDC memory = CreateCompatibleDC(source);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, source, x, y, SRCCOPY);
    GdiFlush();
    const auto* data = static_cast<const COLORREF*>(bits);
    std::vector<COLORREF> pixels(data, data + width * height);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    for (COLORREF& pixel : pixels) pixel &= 0xFFFFFF;
    return pixels;
}

// Another process's icon cannot be read back under Wine, so compare what the
// control shows on the screen with each stock icon drawn on the same
// background.
std::wstring IconOf(HWND box) {
    HWND control = GetDlgItem(box, kIconControl);
    if (control == nullptr || !IsWindowVisible(control) || SendMessageW(control, STM_GETICON, 0, 0) == 0) {
        return L"none";
    }
    RECT rect{};
    GetClientRect(control, &rect);
    const int width = rect.right, height = rect.bottom;
    if (width <= 0 || height <= 0) return L"none";
    POINT origin{0, 0};
    ClientToScreen(control, &origin);
    // The box's own DC cannot be read from another process under Wine; the
    // screen's can, and the box is on top of it.
    HDC screen = GetDC(nullptr);
    const std::vector<COLORREF> shown = Pixels(screen, origin.x, origin.y, width, height);
    ReleaseDC(nullptr, screen);

    const struct {
        const wchar_t* name;
        LPCWSTR id;
    } stock[] = {{L"information", IDI_INFORMATION},
                 {L"error", IDI_ERROR},
                 {L"warning", IDI_WARNING},
                 {L"question", IDI_QUESTION}};
    HDC reference = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof info.bmiHeader, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(reference, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(reference, bitmap);
    std::wstring best = L"unknown";
    std::size_t fewest = shown.size() / 20 + 1;  // a near-exact match only
    for (const auto& candidate : stock) {
        HBRUSH background = CreateSolidBrush(shown[0]);
        FillRect(reference, &rect, background);
        DeleteObject(background);
        DrawIconEx(reference, 0, 0, LoadIconW(nullptr, candidate.id), 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
        GdiFlush();
        const auto* drawn = static_cast<const COLORREF*>(bits);
        std::size_t differ = 0;
        for (std::size_t i = 0; i < shown.size(); ++i) differ += (drawn[i] & 0xFFFFFF) != shown[i];
        if (differ < fewest) {
            fewest = differ;
            best = candidate.name;
        }
    }
    SelectObject(reference, old);
    DeleteObject(bitmap);
    DeleteDC(reference);
    return best;
}

struct Search {
    std::function<bool(DWORD)> wanted;
    HWND found = nullptr;
};

BOOL CALLBACK FindBox(HWND window, LPARAM context) {
    auto& search = *reinterpret_cast<Search*>(context);
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (std::wstring(className) == L"#32770" && IsWindowVisible(window) && search.wanted(pid)) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

HWND FindBoxOf(const std::function<bool(DWORD)>& wanted) {
    Search search{wanted};
    EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

SeenBox ReadAndClose(HWND box, int answer = IDNO) {
    // On top of everything and painted before its icon is looked at.
    SetWindowPos(box, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    UpdateWindow(box);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    wchar_t text[4096] = {};
    GetDlgItemTextW(box, kTextControl, text, 4096);
    SeenBox seen{WindowText(box), text, IconOf(box), GetDlgItem(box, IDYES) != nullptr};
    // A busy machine may not have drawn it yet.
    for (int i = 0; i < 10 && seen.icon == L"unknown"; ++i) {
        Sleep(200);
        seen.icon = IconOf(box);
    }
    PostMessageW(box, WM_COMMAND, seen.asksYesOrNo ? answer : IDOK, 0);
    for (int i = 0; i < 200 && IsWindow(box) && IsWindowVisible(box); ++i) Sleep(10);
    return seen;
}

std::wstring ImageName(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process == nullptr) return std::wstring();
    wchar_t path[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    const bool ok = QueryFullProcessImageNameW(process, 0, path, &size);
    CloseHandle(process);
    if (!ok) return std::wstring();
    const std::wstring full(path, size);
    return full.substr(full.find_last_of(L"\\/") + 1);
}

}  // namespace

std::wstring WindowsPath(const char* unixPath) {
    std::wstring path = L"Z:";
    for (const char* c = unixPath; *c != '\0'; ++c) path += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
    return path;
}

SeenBox ShowAndRead(const std::function<void()>& show) {
    SeenBox seen{L"", L"", L"no box"};
    const DWORD self = GetCurrentProcessId();
    std::atomic<bool> shown{false};
    std::thread watcher([&] {
        for (int i = 0; i < 1000 && !shown; ++i) {
            if (HWND box = FindBoxOf([self](DWORD pid) { return pid == self; })) {
                seen = ReadAndClose(box);
                return;
            }
            Sleep(10);
        }
    });
    show();
    shown = true;
    watcher.join();
    return seen;
}

Outcome RunAndWatch(const std::wstring& commandLine, bool countStarted, int answer) {
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    Outcome outcome{~0u, {}, 0};
    // In a job of its own, so that what it starts is counted and waited for.
    // Wine starts the desktop's process for the first window of a session:
    // started here, it is ours, not the program's. Only then: a process of
    // ours on the desktop that pumps no messages holds up every broadcast an
    // installer sends (WM_SETTINGCHANGE) until it times out.
    HANDLE job = nullptr;
    if (countStarted) {
        static const HWND desktop = GetDesktopWindow();
        (void)desktop;
        job = CreateJobObjectW(nullptr, nullptr);
    }
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &startup,
                        &process)) {
        if (job != nullptr) CloseHandle(job);
        return outcome;
    }
    if (job != nullptr) AssignProcessToJobObject(job, process.hProcess);
    ResumeThread(process.hThread);
    const DWORD pid = process.dwProcessId;
    for (int i = 0; i < 3000 && WaitForSingleObject(process.hProcess, 10) == WAIT_TIMEOUT; ++i) {
        if (HWND box = FindBoxOf([pid](DWORD owner) { return owner == pid; }))
            outcome.boxes.push_back(ReadAndClose(box, answer));
    }
    if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process.hProcess, 99);
    GetExitCodeProcess(process.hProcess, &outcome.exitCode);
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION counted{};
    for (int i = 0; job != nullptr && i < 300; ++i) {
        if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &counted, sizeof counted, nullptr) ||
            counted.ActiveProcesses == 0) {
            break;
        }
        Sleep(10);
    }
    outcome.processes = counted.TotalProcesses;
    if (job != nullptr) CloseHandle(job);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return outcome;
}

bool WatchBoxOfImage(const std::wstring& imageName, SeenBox& seen) {
    for (int i = 0; i < 1500; ++i) {
        if (HWND box =
                FindBoxOf([&](DWORD pid) { return lstrcmpiW(ImageName(pid).c_str(), imageName.c_str()) == 0; })) {
            seen = ReadAndClose(box);
            return true;
        }
        Sleep(10);
    }
    return false;
}

ScopedSettings::ScopedSettings(std::wstring application)
    : branch_(L"Software\\VB and VBA Program Settings\\" + std::move(application)) {
    RegDeleteTreeW(HKEY_CURRENT_USER, branch_.c_str());
}

ScopedSettings::~ScopedSettings() {
    RegDeleteTreeW(HKEY_CURRENT_USER, branch_.c_str());
}

void ScopedSettings::Set(const std::wstring& section, const std::wstring& key, const std::wstring& value, DWORD type) {
    RegSetKeyValueW(HKEY_CURRENT_USER, (branch_ + L"\\" + section).c_str(), key.c_str(), type, value.c_str(),
                    static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

void ScopedSettings::SetNumber(const std::wstring& section, const std::wstring& key, DWORD value) {
    RegSetKeyValueW(HKEY_CURRENT_USER, (branch_ + L"\\" + section).c_str(), key.c_str(), REG_DWORD, &value,
                    sizeof value);
}

bool ScopedSettings::Exists(const std::wstring& application) {
    HKEY key = nullptr;
    const std::wstring branch = L"Software\\VB and VBA Program Settings\\" + application;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, branch.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

ScopedEnvironment::ScopedEnvironment(const wchar_t* name, const std::wstring& value) : name_(name) {
    SetEnvironmentVariableW(name, value.c_str());
}

ScopedEnvironment::~ScopedEnvironment() {
    SetEnvironmentVariableW(name_.c_str(), nullptr);
}

TempFile::TempFile() {
    static std::atomic<int> counter{0};
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    path_ = std::wstring(folder) + L"vo4test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(++counter) + L".rec";
    DeleteFileW(path_.c_str());
}

TempFile::~TempFile() {
    DeleteFileW(path_.c_str());
}

ScopedBatchWrapper::ScopedBatchWrapper(const std::wstring& folderName, const std::wstring& game) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    folder_ = std::wstring(temp) + folderName + L"-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder_.c_str(), nullptr);
    path_ = folder_ + L"\\start-vo4.bat";
    canary_ = folder_ + L"\\canary.txt";
    const std::string text = "@echo off\r\n\"" + std::string(game.begin(), game.end()) + "\" %*\r\n";
    HANDLE file = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

ScopedBatchWrapper::~ScopedBatchWrapper() {
    DeleteFileW(path_.c_str());
    DeleteFileW(canary_.c_str());
    RemoveDirectoryW(folder_.c_str());
}

bool FileExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool AppearsWithin(const std::wstring& path, DWORD milliseconds) {
    for (DWORD waited = 0; waited < milliseconds; waited += 50) {
        if (FileExists(path)) return true;
        Sleep(50);
    }
    return FileExists(path);
}

namespace {

// The file's UTF-16 text, or nothing while it cannot be opened yet: under
// Wine the writer's rename may still hold it for a moment.
std::wstring ReadRecordFile(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::wstring();
    std::wstring bytes(GetFileSize(file, nullptr) / sizeof(wchar_t), L'\0');
    DWORD read = 0;
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size() * sizeof(wchar_t)), &read, nullptr);
    CloseHandle(file);
    bytes.resize(read / sizeof(wchar_t));
    return bytes;
}

}  // namespace

std::vector<std::wstring> WaitForRecord(const std::wstring& path) {
    std::wstring bytes;
    for (int i = 0; i < 1000 && bytes.empty(); ++i) {
        if (FileExists(path)) bytes = ReadRecordFile(path);
        if (bytes.empty()) Sleep(10);
    }
    std::vector<std::wstring> record;
    for (std::size_t start = 0, end; (end = bytes.find(L'\0', start)) != std::wstring::npos; start = end + 1) {
        record.push_back(bytes.substr(start, end - start));
    }
    return record;
}

namespace {

BOOL CALLBACK TakeFirstName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found) {
    *reinterpret_cast<LPWSTR*>(found) = name;
    return FALSE;
}

}  // namespace

std::vector<IconImage> IconOf(const std::wstring& file) {
    // An icon group: three WORDs, then `count` entries of 14 bytes each.
#pragma pack(push, 2)
    struct Entry {
        BYTE width, height, colours, reserved;
        WORD planes, bitCount;
        DWORD bytes;
        WORD id;
    };
#pragma pack(pop)
    static_assert(sizeof(Entry) == 14);
    std::vector<IconImage> images;
    HMODULE module = LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr) return images;
    LPWSTR name = nullptr;
    EnumResourceNamesW(module, RT_GROUP_ICON, TakeFirstName, reinterpret_cast<LONG_PTR>(&name));
    if (HRSRC group = name != nullptr ? FindResourceW(module, name, RT_GROUP_ICON) : nullptr) {
        const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, group)));
        const DWORD size = SizeofResource(module, group);
        WORD count = 0;
        if (size >= 6) std::memcpy(&count, bytes + 4, sizeof count);
        for (WORD i = 0; i < count && 6 + (i + 1) * sizeof(Entry) <= size; ++i) {
            Entry entry{};
            std::memcpy(&entry, bytes + 6 + i * sizeof(Entry), sizeof entry);
            HRSRC image = FindResourceW(module, MAKEINTRESOURCEW(entry.id), RT_ICON);
            if (image == nullptr) continue;
            images.push_back({entry.width == 0 ? 256 : entry.width, entry.height == 0 ? 256 : entry.height,
                              entry.bitCount,
                              std::string(static_cast<const char*>(LockResource(LoadResource(module, image))),
                                          SizeofResource(module, image))});
        }
    }
    FreeLibrary(module);
    return images;
}

std::vector<std::string> IconImagesOf(const std::wstring& file) {
    std::vector<std::string> images;
    for (const IconImage& icon : IconOf(file)) images.push_back(icon.bytes);
    return images;
}

VersionResource::VersionResource(const std::wstring& file) {
    DWORD ignored = 0;
    block_.resize(GetFileVersionInfoSizeW(file.c_str(), &ignored));
    if (!block_.empty() && !GetFileVersionInfoW(file.c_str(), 0, static_cast<DWORD>(block_.size()), block_.data())) {
        block_.clear();
    }
}

std::wstring VersionResource::String(const std::wstring& name) const {
    wchar_t* value = nullptr;
    UINT length = 0;
    const std::wstring path = L"\\StringFileInfo\\040904B0\\" + name;
    if (block_.empty() || !VerQueryValueW(block_.data(), path.c_str(), reinterpret_cast<void**>(&value), &length)) {
        return L"<missing>";
    }
    return std::wstring(value, length > 0 ? length - 1 : 0);
}

VS_FIXEDFILEINFO VersionResource::Fixed() const {
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (block_.empty() || !VerQueryValueW(block_.data(), L"\\", reinterpret_cast<void**>(&fixed), &length)) return {};
    return *fixed;
}

DWORD VersionResource::Translation() const {
    DWORD* translation = nullptr;
    UINT length = 0;
    if (block_.empty() || !VerQueryValueW(block_.data(), L"\\VarFileInfo\\Translation",
                                          reinterpret_cast<void**>(&translation), &length)) {
        return 0;
    }
    return *translation;
}

std::vector<std::wstring> CommandLineToArgs(const std::wstring& commandLine) {
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(commandLine.c_str(), &count);
    std::vector<std::wstring> args(argv, argv + count);
    LocalFree(argv);
    return args;
}

void ExpectOurVersionStrings(const VersionResource& version) {
    ASSERT_TRUE(version.Found());
    // The browsers' prompt: "Open VO4 Launcher?"
    EXPECT_EQ(version.String(L"FileDescription"), L"VO4 Launcher");
    EXPECT_EQ(version.String(L"ProductName"), L"VO4Launcher");
    EXPECT_EQ(version.String(L"InternalName"), L"VO4Launcher");
    EXPECT_EQ(version.String(L"OriginalFilename"), L"VO4Launcher.exe");
    EXPECT_EQ(version.String(L"FileVersion"), L"1.00");
    EXPECT_EQ(version.String(L"ProductVersion"), L"1.00");
}

}  // namespace wintest
