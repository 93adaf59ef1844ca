// POSIX only: libyaml's functions as the YAML reader calls them. The
// package's program loads the system's libyaml the first time a YAML file is
// read, so that a start that reads none loads nothing more; the portable
// archive's program, linked statically, has it linked in. The two are the
// same objects but for LibYaml.cpp, built once each way.
#pragma once

#include <yaml.h>

namespace platform {

struct LibYaml {
    decltype(&yaml_parser_initialize) parserInitialize;
    decltype(&yaml_parser_set_input_string) setInputString;
    decltype(&yaml_parser_parse) parse;
    decltype(&yaml_event_delete) deleteEvent;
    decltype(&yaml_parser_delete) deleteParser;
};

// Raises 5 naming the library when it cannot be loaded: a broken install,
// as the packages depend on it.
const LibYaml& Yaml();

}  // namespace platform
