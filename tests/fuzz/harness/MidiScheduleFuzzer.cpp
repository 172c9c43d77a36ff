// The renderer's MIDI reader and schedule: a MIDI file.
// The properties: tests/fuzz/properties (FuzzProperties::midiSchedule).

#include "tests/fuzz/harness/Harness.h"

VELMORA_FUZZ_HARNESS (FuzzProperties::midiSchedule)
