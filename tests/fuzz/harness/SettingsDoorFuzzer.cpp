// The standalone's settings door: a settings file at start, stored at quit, read again.
// The properties: tests/fuzz/properties (FuzzProperties::settingsDoor).

#include "tests/fuzz/harness/Harness.h"

VELMORA_FUZZ_HARNESS (FuzzProperties::settingsDoor)
