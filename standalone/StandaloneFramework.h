#pragma once

// The framework's standalone application and main window classes. The build asks for a custom
// application (ours, in StandaloneApp.cpp), which hides the framework's own; the framework's
// file is read again here with that request withdrawn, so that ours can extend its classes.
// Include after every header of ours: the framework's files define "Component" as a macro.

#include <juce_core/system/juce_TargetPlatform.h>

#undef JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP
#define JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP 0
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterApp.cpp>
