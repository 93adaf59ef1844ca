// Writes one of the launcher's settings the way the game's installer does,
// with RegSetValueExW, into the registry of the prefix it runs in:
//   write-settings.exe KEY VALUE [expand]
// "expand" stores REG_EXPAND_SZ instead of REG_SZ.
#include <windows.h>

#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\VB and VBA Program Settings\\VO4Launcher\\Settings", 0, nullptr,
                        0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return 1;
    }
    const std::wstring value = argv[2];
    const DWORD type = argc > 3 && std::wcscmp(argv[3], L"expand") == 0 ? REG_EXPAND_SZ : REG_SZ;
    const LSTATUS status = RegSetValueExW(key, argv[1], 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? 0 : 1;
}
