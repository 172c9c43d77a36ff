# Framework configuration shared by every target of the project.

# Debian's framework package strips the bundled codecs and the web/network layers.
set(VELMORA_JUCE_DEFINITIONS
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_JACK=1
    JUCE_ALSA=1
    JUCE_JACK_CLIENT_NAME="Velmora"
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1)

# The framework modules, compiled once into a static library that every other target links.
function(velmora_add_framework_library target)
    add_library(${target} STATIC)
    target_link_libraries(${target}
        PRIVATE
            juce::juce_audio_utils
            juce::juce_audio_processors
            juce::juce_audio_devices
            juce::juce_audio_formats
            juce::juce_dsp
            juce::juce_gui_extra
        PUBLIC
            juce::juce_recommended_config_flags
            # Debian's framework decodes PNG and JPEG with the system libraries.
            juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    target_compile_definitions(${target}
        PUBLIC ${VELMORA_JUCE_DEFINITIONS} ${ARGN}
        # Re-export what the modules need so that consumers see the same configuration.
        INTERFACE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
    target_include_directories(${target} INTERFACE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# Warnings for the project's own code (the framework's headers warn on their own, so no -Werror).
function(velmora_project_warnings target)
    target_link_libraries(${target} PRIVATE juce::juce_recommended_warning_flags)
endfunction()
