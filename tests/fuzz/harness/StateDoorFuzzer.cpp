// The processor's state door: a state blob as any host, file or setting hands it over.
// The properties: tests/fuzz/properties (FuzzProperties::stateDoor).

#include "tests/fuzz/harness/Harness.h"

VELMORA_FUZZ_HARNESS (FuzzProperties::stateDoor)
