// Random links and stored paths for the quoting property tests.
#pragma once

#include <random>
#include <string>

namespace testlinks {

// Links made of the characters that matter to a link (README, "Links") and to
// the Windows rules, in any order, with empty members; "%" and hex digits
// too, so that escapes are decoded.
class LinkGenerator {
public:
    explicit LinkGenerator(unsigned seed) : random_(seed) {}

    std::wstring Text(std::size_t maxLength, const std::wstring& alphabet) {
        std::wstring text(Below(maxLength + 1), L' ');
        for (wchar_t& c : text) c = alphabet[Below(alphabet.size())];
        return text;
    }
    // The text of one member (password, host, port or version).
    std::wstring MemberText() { return Text(8, L"ab1.- \t\\\\\\\"@:/%2C\u00e9\u4e16\U0001F600"); }
    std::wstring Path() {
        std::wstring path = Text(3, L"/\\C:ab.") + L"vo4" + Text(3, L"/\\. xy");
        if (path.find_first_of(L" \t") != std::wstring::npos && Below(2) == 0) path = L"\"" + path + L"\"";
        return path;
    }
    std::wstring Link() {
        std::wstring link = L"vo4://";
        if (Below(2) == 0) link += MemberText() + L"@";
        link += MemberText();
        if (Below(2) == 0) link += L":" + MemberText();
        if (Below(8) != 0) link += L"/" + MemberText();
        return link;
    }
    std::size_t Below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

private:
    std::mt19937 random_;
};

}  // namespace testlinks
