#include "tests/host/HostEnvironment.h"

// The VST3 host loads the bundle from where the build put it, and windows need no preparation.
struct HostEnvironment::Parts
{
};

HostEnvironment::HostEnvironment() = default;
HostEnvironment::~HostEnvironment() = default;
