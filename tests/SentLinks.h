// Links as browsers send them (percent-encoded), and what the game must be
// given for each: one table for the end-to-end suites of both programs.
#pragma once

namespace testlinks {

struct SentLink {
    const wchar_t* sent;
    const wchar_t* hostAndPort;
    const wchar_t* password;
};

inline constexpr SentLink kSentLinks[] = {
    {L"vo4://se%20cret@play.example.net:2302/1.24", L"play.example.net:2302", L"se cret"},
    {L"vo4://se%22cr%5C%5C%22et%5C@h:1/1.24", L"h:1", L"se\"cr\\\\\"et\\"},
    {L"vo4://s%C3%BCcret%F0%9F%8E%AE@pl%C3%A4y.example.net%3A1:%32/1.24", L"pl\u00e4y.example.net:1:2",
     L"s\u00fccret\U0001F3AE"},
    {L"vo4://se%40cr%2Fet%25@h:1/1.24", L"h:1", L"se@cr/et%"},
    // A byte that is not UTF-8: the replacement character.
    {L"vo4://se%40cr%2Fet%25%C3@h:1/1.24", L"h:1", L"se@cr/et%\uFFFD"},
};

}  // namespace testlinks
