// A prefix manager's file as any bytes at all: the first byte picks the
// reader (YAML, JSON, VDF). Reading never crashes or hangs, every value has
// a key, what is kept stays within the file's budget, and the VDF reader
// gives its keys in lower case as Steam compares them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/posix/ManagerFiles.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    platform::FlatValues values;
    switch (data[0] % 3) {
        case 0: values = platform::ReadYamlValues(text); break;
        case 1: values = platform::ReadJsonValues(text); break;
        default:
            values = platform::ReadVdfValues(text);
            for (const auto& [key, value] : values) {
                for (const char c : key) Check(c < 'A' || c > 'Z');
            }
            for (const std::string& path : platform::LibraryPaths(values)) Check(!path.empty());
            break;
    }
    std::size_t kept = 0;
    for (const auto& [key, value] : values) {
        Check(!key.empty());
        kept += key.size() + value.size();
    }
    Check(kept <= platform::ReadBudget(text.size()));
    return 0;
}
