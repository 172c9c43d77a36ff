// The renderer's command line: an argument vector, arguments separated by zero bytes.
// The properties: tests/fuzz/properties (FuzzProperties::renderArguments).

#include "tests/fuzz/harness/Harness.h"

VELMORA_FUZZ_HARNESS (FuzzProperties::renderArguments)
