// POSIX only: a Wine prefix's registry files (user.reg, system.reg) read as
// the text Wine writes, without starting Wine. Plain C++, so that the fuzzer
// can take it anywhere.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class RegistryType {
    kString,        // REG_SZ
    kExpandString,  // REG_EXPAND_SZ, written str(2):"..."
    kOther,         // any other type: as good as not stored
};

struct RegistryValue {
    std::wstring name;  // empty for the key's default value (@)
    RegistryType type;
    std::wstring data;  // the text up to its first NUL; empty for kOther
};

// The values of each wanted key (path relative to the file's root, "\"
// between components, letter case ignored), in file order. A key written
// twice adds up, and a later value of the same name wins, as when Wine loads
// the file; with `stopOnceRead`, reading ends when the section of the last
// wanted key does, as for a file Wine wrote, which has each key once.
// Anything malformed is skipped; never fails.
std::map<std::wstring, std::vector<RegistryValue>> ReadRegistryKeys(std::string_view fileText,
                                                                    const std::vector<std::wstring>& keyPaths,
                                                                    bool stopOnceRead = false);

// Tells the key lines that may name one of these keys, as ReadRegistryKeys
// compares them: each that does, and each whose escapes leave it open. A
// big file can then be read piece by piece, and only the sections of such
// lines given to ReadRegistryKeys. `keyLine` is the text from the line's
// "[" on: the line, or more of the file (what follows its end is not read).
// A key's path as Wine writes it when it is ASCII, and its length as read.
struct WrittenPath {
    std::string text;
    std::size_t decoded = 0;
};

class KeyLineFilter {
public:
    explicit KeyLineFilter(const std::vector<std::wstring>& keyPaths);
    bool MayName(std::string_view keyLine) const;

private:
    std::vector<WrittenPath> written_;
    bool allAscii_ = true;
};

// The last value of that name (letter case ignored), or nullptr.
const RegistryValue* FindRegistryValue(const std::vector<RegistryValue>& values, const std::wstring& name);

// The most characters a variable or an expanded text may have on Windows.
constexpr std::size_t kMaxExpandedLength = 32767;

// %NAME% replaced by its value, names compared without letter case, in one
// pass as ExpandEnvironmentStrings does; a name it does not know stays as
// written. `variables` is keyed by upper-case name. False, and `expanded`
// cut short, when the result would pass kMaxExpandedLength: a chain of
// variables cannot grow it without bound.
bool ExpandVariables(const std::wstring& text, const std::map<std::wstring, std::wstring>& variables,
                     std::wstring& expanded);

}  // namespace platform
