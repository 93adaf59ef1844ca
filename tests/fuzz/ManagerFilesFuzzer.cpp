// A prefix manager's file as any bytes at all: the first byte picks the
// reader (YAML, JSON, VDF). Reading never crashes or hangs, every value has
// a key, what is kept stays within the file's budget, the VDF reader gives
// its keys in lower case as Steam compares them, and the JSON reader gives
// what nlohmann/json's own reader gives: nothing for what it refuses, the
// same values for the rest (unless the file is passed over).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/posix/ManagerFiles.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// nlohmann/json's values flattened as the reader flattens them.
class Flattened : public nlohmann::json_sax<nlohmann::json> {
public:
    platform::FlatValues values;

    bool null() override { return Value(""); }
    bool boolean(bool value) override { return Value(value ? "true" : "false"); }
    bool number_integer(number_integer_t value) override { return Value(std::to_string(value)); }
    bool number_unsigned(number_unsigned_t value) override { return Value(std::to_string(value)); }
    bool number_float(number_float_t /*value*/, const string_t& written) override { return Value(written); }
    bool string(string_t& value) override { return Value(value); }
    bool binary(binary_t& /*value*/) override { return false; }
    bool start_object(std::size_t /*elements*/) override { return Start(false); }
    bool start_array(std::size_t /*elements*/) override { return Start(true); }
    bool end_object() override { return End(); }
    bool end_array() override { return End(); }
    bool key(string_t& name) override {
        open_.back().name = name;
        return true;
    }
    bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                     const nlohmann::detail::exception& /*error*/) override {
        return false;
    }

private:
    struct Open {
        bool array;
        std::size_t index;
        std::string key;   // this collection's
        std::string name;  // the next value's
    };
    std::string Key() {
        Open& open = open_.back();
        const std::string name = open.array ? std::to_string(open.index++) : open.name;
        return open.key.empty() ? name : open.key + "/" + name;
    }
    // The root's own scalar, and a value whose key is empty, have no key.
    bool Value(const std::string& value) {
        if (open_.empty()) return true;
        const std::string key = Key();
        if (!key.empty()) values[key] = value;
        return true;
    }
    bool Start(bool array) {
        open_.push_back({array, 0, open_.empty() ? std::string() : Key(), {}});
        return true;
    }
    bool End() {
        open_.pop_back();
        return true;
    }
    std::vector<Open> open_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    platform::FlatValues values;
    switch (data[0] % 3) {
        case 0: values = platform::ReadYamlValues(text); break;
        case 1: {
            std::string why;
            values = platform::ReadJsonValues(text, &why);
            Flattened reference;
            const bool accepted = nlohmann::json::sax_parse(text, &reference);
            Check(accepted || values.empty());
            Check(!accepted || !why.empty() || values == reference.values);
            break;
        }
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
