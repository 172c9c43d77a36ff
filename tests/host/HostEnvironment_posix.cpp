#include "HostEnvironment.h"
#include "TemporaryHome.h"
#include "XServerAtoms.h"

struct HostEnvironment::Parts
{
    TemporaryHome home;
    WindowManagerAtoms atoms;
};

HostEnvironment::HostEnvironment()
    : parts (std::make_unique<Parts>())
{
}
HostEnvironment::~HostEnvironment() = default;
