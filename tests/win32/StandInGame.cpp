// The tests' stand-in for the game on Windows: a window-less program that
// writes GetCommandLineW() and the argv its C runtime parsed, each ended by
// a NUL, as UTF-16 to the file named by VO4_STANDIN_RECORD, and its own
// module's path to that name with ".module" added.
#include <windows.h>

#include <cstdlib>
#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    wchar_t record[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"VO4_STANDIN_RECORD", record, MAX_PATH) == 0) return 2;
    std::wstring text = std::wstring(GetCommandLineW()) + L'\0';
    for (int i = 0; i < __argc; ++i) text += std::wstring(__wargv[i]) + L'\0';
    // Which file ran, beside the record, before the record itself shows.
    wchar_t module[MAX_PATH] = {};
    const DWORD moduleLength = GetModuleFileNameW(nullptr, module, MAX_PATH);
    const std::wstring moduleRecord = std::wstring(record) + L".module";
    HANDLE moduleFile = CreateFileW(moduleRecord.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD moduleWritten = 0;
    WriteFile(moduleFile, module, (moduleLength + 1) * sizeof(wchar_t), &moduleWritten, nullptr);
    CloseHandle(moduleFile);
    const std::wstring partial = std::wstring(record) + L".part";
    HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(file);
    // Whole or not at all, for whoever is waiting for it.
    MoveFileExW(partial.c_str(), record, MOVEFILE_REPLACE_EXISTING);
    return 0;
}
