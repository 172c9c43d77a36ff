/*
 * Makes the temporary home before the window manager atoms and, through member order, releases
 * them in reverse.
 */
#include "tests/host/HostEnvironment.h"
#include "tests/host/TemporaryHome.h"
#include "tests/support/XServerAtoms.h"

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
