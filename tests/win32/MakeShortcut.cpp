// Writes a shell shortcut (.lnk) to a target through the shell's own
// IShellLinkW, as an installer's shortcut is written.
//   make-shortcut.exe SHORTCUT TARGET
#include <objbase.h>
#include <shlobj.h>
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 2;
    if (FAILED(CoInitialize(nullptr))) return 3;
    IShellLinkW* link = nullptr;
    int status = 4;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link)))) {
        link->SetPath(argv[2]);
        IPersistFile* file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            status = SUCCEEDED(file->Save(argv[1], TRUE)) ? 0 : 5;
            file->Release();
        }
        link->Release();
    }
    CoUninitialize();
    return status;
}
