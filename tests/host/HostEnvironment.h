#pragma once

#include <memory>

/**
    What the plug-in hosts of the test run need from the machine before the framework starts,
    kept for the whole run: on Linux a home folder with the built LV2 bundle installed and the X
    server atoms of a window manager; elsewhere nothing.
*/
class HostEnvironment
{
public:
    HostEnvironment();
    ~HostEnvironment();

private:
    struct Parts;
    std::unique_ptr<Parts> parts;
};
