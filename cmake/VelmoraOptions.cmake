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
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1)

# JACK and ALSA are Linux's audio back ends; elsewhere the framework's own defaults apply.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    list(APPEND VELMORA_JUCE_DEFINITIONS JUCE_JACK=1 JUCE_ALSA=1 JUCE_JACK_CLIENT_NAME="Velmora")
endif()

# The plug-in formats this platform can build. LV2 needs its data files written by running the
# built plug-in, which a cross-build cannot do.
set(VELMORA_PLUGIN_FORMAT_LIST Standalone VST3)
if(NOT CMAKE_CROSSCOMPILING AND NOT APPLE)
    list(APPEND VELMORA_PLUGIN_FORMAT_LIST LV2)
endif()

# A framework whose copies of zlib, libpng and libjpeg were removed (Debian's) decodes images with
# the system's libraries. On Linux the framework's CMake package knows them; elsewhere they are
# found as ordinary libraries (tools/windows/build-dependencies.sh builds them for MinGW).
file(STRINGS "${JUCE_MODULES_DIR}/juce_core/juce_core.h" VELMORA_FRAMEWORK_WITHOUT_CODECS
     REGEX "^#define JUCE_INCLUDE_PNGLIB_CODE 0")

if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    set(VELMORA_IMAGE_LIBRARIES juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
elseif(VELMORA_FRAMEWORK_WITHOUT_CODECS)
    find_package(PNG REQUIRED)
    find_package(JPEG REQUIRED)
    set(VELMORA_IMAGE_LIBRARIES PNG::PNG JPEG::JPEG)
endif()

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
            ${VELMORA_IMAGE_LIBRARIES})
    target_compile_definitions(${target}
        PUBLIC ${VELMORA_JUCE_DEFINITIONS} ${ARGN}
        # Re-export what the modules need so that consumers see the same configuration.
        INTERFACE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
    target_include_directories(${target} INTERFACE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)

    # MinGW's Windows headers declare the `boolean` that the framework's JPEG loader expects from
    # libjpeg (see the header in this folder).
    if(MINGW AND VELMORA_FRAMEWORK_WITHOUT_CODECS)
        target_include_directories(${target} BEFORE PRIVATE ${PROJECT_SOURCE_DIR}/cmake/windows/include)
    endif()
endfunction()

# Warnings for the project's own code (the framework's headers warn on their own, so no -Werror).
function(velmora_project_warnings target)
    target_link_libraries(${target} PRIVATE juce::juce_recommended_warning_flags)
endfunction()

# Sets `variable` (a cache entry) to a python3 of the build machine that can import `module`: the
# first python3 on PATH may be another installation than the one Debian's python3-* packages serve.
# Falls back to plain python3, so that a test run says what is missing instead of the configure.
function(velmora_find_python variable module)
    if(${variable})
        return()
    endif()

    find_program(VELMORA_PATH_PYTHON3 python3 NO_CMAKE_FIND_ROOT_PATH)

    foreach(candidate ${VELMORA_PATH_PYTHON3} /usr/bin/python3 /usr/local/bin/python3)
        if(EXISTS "${candidate}")
            execute_process(COMMAND "${candidate}" -c "import ${module}" RESULT_VARIABLE missing OUTPUT_QUIET ERROR_QUIET)

            if(missing EQUAL 0)
                set(${variable} "${candidate}" CACHE FILEPATH "python3 with ${module}" FORCE)
                return()
            endif()
        endif()
    endforeach()

    set(${variable} python3 PARENT_SCOPE)
endfunction()
