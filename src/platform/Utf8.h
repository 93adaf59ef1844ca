// UTF-8 at the edges: POSIX's argv and files, and the bytes that a link's
// percent escapes stand for. std::wstring holds UTF-16 on Windows and code
// points elsewhere; both directions follow the width of wchar_t.
#pragma once

#include <string>

namespace platform {

// Each maximal subpart of an ill-formed sequence becomes one U+FFFD, as
// browsers and Python decode it.
std::wstring FromUtf8(const std::string& bytes);

// A character that is not a code point (a lone surrogate, a value past
// U+10FFFF) becomes U+FFFD.
std::string ToUtf8(const std::wstring& text);

}  // namespace platform
