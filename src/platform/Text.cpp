#include "platform/Text.h"

#include "platform/RuntimeError.h"

namespace platform {

std::wstring DropLeft(const std::wstring& text, std::size_t count) {
    if (count > text.size()) RaiseError(kInvalidArgument);
    return text.substr(count);
}

Pieces Split(const std::wstring& text, const std::wstring& separator) {
    Pieces pieces;
    if (text.empty()) return pieces;
    if (separator.empty()) return Pieces{text};
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::wstring::npos; start = at + separator.size()) {
        pieces.push_back(text.substr(start, at - start));
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

const std::wstring& Piece(const Pieces& pieces, std::size_t index) {
    if (index >= pieces.size()) RaiseError(kSubscriptOutOfRange);
    return pieces[index];
}

std::wstring DecimalText(long long number) {
    // By hand: std::to_wstring brings a whole printf into the Windows program.
    const bool negative = number < 0;
    unsigned long long rest =
        negative ? 0ULL - static_cast<unsigned long long>(number) : static_cast<unsigned long long>(number);
    std::wstring digits;
    do {
        digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + rest % 10));
        rest /= 10;
    } while (rest != 0);
    return negative ? L"-" + digits : digits;
}

std::wstring ReplaceAll(const std::wstring& text, const std::wstring& what, const std::wstring& with) {
    if (what.empty()) return text;
    std::wstring result;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(what, start)) != std::wstring::npos; start = at + what.size()) {
        result.append(text, start, at - start).append(with);
    }
    return result.append(text, start);
}

}  // namespace platform
