/*
 * Copies the built LV2 bundle into a scratch folder, then switches HOME to that folder until
 * destruction.
 */
#include "tests/host/TemporaryHome.h"
#include "tests/host/PluginFormats.h"

#include <cstdio>
#include <cstdlib>

TemporaryHome::TemporaryHome()
    : previousHome (juce::SystemStats::getEnvironmentVariable ("HOME", {}))
{
    const auto bundle = builtLv2Bundle();
    const auto installed = folder.getChildFile (".lv2").getChildFile (bundle.getFileName());

    // createDirectory also makes the missing .lv2 parent.
    if (! installed.createDirectory() || ! bundle.copyDirectoryTo (installed))
    {
        std::fprintf (stderr, "Could not install %s into %s\n", bundle.getFullPathName().toRawUTF8(), installed.getFullPathName().toRawUTF8());
        std::abort();
    }

    setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
}

TemporaryHome::~TemporaryHome()
{
    // Runs before the members are destroyed, so HOME leaves the scratch folder before that goes.
    setenv ("HOME", previousHome.toRawUTF8(), 1);
}
