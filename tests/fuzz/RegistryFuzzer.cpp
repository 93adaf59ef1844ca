// A Wine prefix's user.reg as any text at all: reading it never crashes or
// hangs, and what it gives is what a lookup of the same key in other letter
// case gives, a text without NUL.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/Text.h"
#include "platform/posix/WineRegistry.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

const std::wstring kBranch = L"Software\\VB and VBA Program Settings\\VO4Launcher\\Settings";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::wstring other = platform::AsciiUpper(kBranch);
    auto keys = platform::ReadRegistryKeys(text, {kBranch, L"Environment"});
    auto again = platform::ReadRegistryKeys(text, {other});
    Check(keys[kBranch].size() == again[other].size());
    const std::map<std::wstring, std::wstring> variables{{L"PROGRAMFILES", L"C:\\Program Files"}};
    for (const wchar_t* name : {L"1.23", L"1.24", L""}) {
        const platform::RegistryValue* value = platform::FindRegistryValue(keys[kBranch], name);
        const platform::RegistryValue* same = platform::FindRegistryValue(again[other], name);
        Check((value == nullptr) == (same == nullptr));
        if (value == nullptr) continue;
        Check(value->type == same->type && value->data == same->data);
        Check(value->data.find(L'\0') == std::wstring::npos);
        Check(value->type != platform::RegistryType::kOther || value->data.empty());
        std::wstring expanded;
        platform::ExpandVariables(value->data, variables, expanded);
        Check(expanded.size() <= platform::kMaxExpandedLength);
    }
    return 0;
}
