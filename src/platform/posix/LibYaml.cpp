// POSIX only: see LibYaml.h. VO4_LIBYAML_LINKED: the static program's.
#include "platform/posix/LibYaml.h"

#include "platform/posix/PosixMessages.h"

#ifndef VO4_LIBYAML_LINKED
#include <dlfcn.h>
#endif

namespace platform {

#ifdef VO4_LIBYAML_LINKED
const LibYaml& Yaml() {
    // Filled by position, so the order here must follow the members of LibYaml.
    static const LibYaml linked{&yaml_parser_initialize, &yaml_parser_set_input_string, &yaml_parser_parse,
                                &yaml_event_delete, &yaml_parser_delete};
    return linked;
}
#else
namespace {

// Callers allocate yaml_parser_t and yaml_event_t as yaml.h lays them out, so this name must stay
// that of a library with the same ABI.
constexpr const char* kLibYaml = "libyaml-0.so.2";

// The cast takes its type from the field; dlsym checks the name alone. One missing function leaves
// `complete` false for good.
template <typename Function>
void Bind(void* library, const char* name, Function& function, bool& complete) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    complete = complete && function != nullptr;
}

}  // namespace

const LibYaml& Yaml() {
    // Runs once: a failed load stays nullptr, so later calls throw again without another dlopen.
    static const LibYaml* const loaded = []() -> const LibYaml* {
        void* library = dlopen(kLibYaml, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return nullptr;
        // Static, as its address outlives the lambda; the library stays open because these
        // pointers lead into it.
        static LibYaml functions;
        bool complete = true;
        Bind(library, "yaml_parser_initialize", functions.parserInitialize, complete);
        Bind(library, "yaml_parser_set_input_string", functions.setInputString, complete);
        Bind(library, "yaml_parser_parse", functions.parse, complete);
        Bind(library, "yaml_event_delete", functions.deleteEvent, complete);
        Bind(library, "yaml_parser_delete", functions.deleteParser, complete);
        return complete ? &functions : nullptr;
    }();
    if (loaded == nullptr) {
        throw messages::LibraryMissing(kLibYaml);
    }
    return *loaded;
}
#endif

}  // namespace platform
