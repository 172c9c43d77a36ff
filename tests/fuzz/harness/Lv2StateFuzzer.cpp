// The LV2 entry point: a saved state as a host restores it (Linux, LV2 build).
// The properties: tests/fuzz/properties (FuzzProperties::lv2State).

#include "tests/fuzz/harness/Harness.h"

VELMORA_FUZZ_HARNESS (FuzzProperties::lv2State)
