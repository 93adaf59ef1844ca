// Windows only: see Win32Messages.h.
#include "platform/win32/Win32Messages.h"

#include <windows.h>

#include <algorithm>

#include "platform/Text.h"

namespace platform::messages {

namespace {

bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// The system's own text for an error code, inserts filled, without its line
// end: no message shows an unfilled "%1".
std::wstring SystemMessage(DWORD code, const std::wstring& program) {
    wchar_t* text = nullptr;
    // No argument array is passed, so inserts must be ignored here and stay raw for FillInserts.
    // The system allocates the buffer, which is why LocalFree releases it below.
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // On failure text is still null, which LocalFree accepts, and the message falls back to the
    // bare number.
    std::wstring message =
        length != 0 ? FillInserts(std::wstring(text, length), program) : L"System error " + DecimalText(code);
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ')) {
        message.pop_back();
    }
    return message;
}

}  // namespace

std::wstring FillInserts(const std::wstring& raw, const std::wstring& program) {
    std::wstring filled;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // A "%" that ends the text has nothing to escape and is kept.
        if (raw[i] != L'%' || i + 1 == raw.size()) {
            filled += raw[i];
            continue;
        }
        std::size_t end = i + 1;
        while (end < raw.size() && IsDigit(raw[end])) ++end;
        const std::wstring number = raw.substr(i + 1, end - i - 1);
        // Both characters are consumed together, so "%%1" yields a literal "%1" and not the
        // program.
        if (number.empty() || number == L"0") {
            const wchar_t escape = raw[i + 1];
            if (escape == L'%' || escape == L'.' || escape == L'!') filled += escape;
            if (escape == L'n') filled += L"\r\n";
            i = i + 1;
            continue;
        }
        // For "%1!s!", end moves from 2 to 5, past the closing "!". Without a closing one, the
        // rest of the text is dropped.
        if (end < raw.size() && raw[end] == L'!') end = std::min(raw.find(L'!', end + 1), raw.size() - 1) + 1;
        // The name is appended without being scanned again, so a "%" in a path survives.
        if (number == L"1") filled += program;
        // The loop's own increment then lands on end.
        i = end - 1;
    }
    return filled;
}

RuntimeError NotAProgram(const std::wstring& file) {
    return Failure(kNotAProgram, SystemMessage(ERROR_BAD_EXE_FORMAT, file));
}

RuntimeError StartRefused(unsigned long error, const std::wstring& program) {
    return Failure(kStartRefused, SystemMessage(error, program));
}

std::wstring NotInstalled(const std::wstring& marker) {
    std::wstring text = L"Not installed: ";
    text.append(kNotInstalledBefore).append(marker).append(kNotInstalledAfter).append(L".\r\n");
    return text;
}

}  // namespace platform::messages
