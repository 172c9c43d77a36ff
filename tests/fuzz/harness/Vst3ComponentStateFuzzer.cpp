// The VST3 guard: a component state as a host hands it to setState.
// The properties: tests/fuzz/properties (FuzzProperties::vst3ComponentState).

#include "tests/fuzz/harness/Harness.h"

VELMORA_FUZZ_HARNESS (FuzzProperties::vst3ComponentState)
