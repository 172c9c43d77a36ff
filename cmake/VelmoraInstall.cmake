# Installation and packages. `cmake --install` puts the standalone application and the renderer in
# bin/, the plug-in bundles in lib/lv2/ and lib/vst3/ and, on Linux, the desktop entry and the
# icon theme's pictures in share/. CPack packs that same install: a .deb on Linux, a .zip on
# Windows (standalone, VST3, renderer).

include(GNUInstallDirs)

# The plug-in folders are fixed names, not the multiarch library folder GNUInstallDirs picks for
# /usr on Debian: hosts look in /usr/lib/lv2 and /usr/lib/vst3.
set(VELMORA_LV2_INSTALL_DIR lib/lv2)
set(VELMORA_VST3_INSTALL_DIR lib/vst3)

if(TARGET Velmora_Standalone)
    install(TARGETS Velmora_Standalone RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(TARGETS velmora-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# A binary installed with its bundle's folder is out of reach of the strip that `cmake --install
# --strip` and CPack (CPACK_STRIP_FILES) give installed targets, so on Linux, whose package must
# hold no symbol tables, it is stripped here alike. The Windows .zip keeps its plug-in as built.
function(velmora_strip_installed target destination)
    if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
        return()
    endif()

    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded
                                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/$<TARGET_FILE_NAME:${target}>\"
                            RESULT_VARIABLE stripped)
            if(NOT stripped EQUAL 0)
                message(FATAL_ERROR \"Could not strip $<TARGET_FILE_NAME:${target}>\")
            endif()
        endif()")
endfunction()

# The LV2 binary sits directly in its bundle, beside the data files that the build writes after
# linking; the VST3 binary two folders down, in Contents/<architecture>.
if(TARGET Velmora_LV2)
    install(DIRECTORY "$<TARGET_FILE_DIR:Velmora_LV2>/" DESTINATION ${VELMORA_LV2_INSTALL_DIR}/Velmora.lv2
            USE_SOURCE_PERMISSIONS)
    velmora_strip_installed(Velmora_LV2 ${VELMORA_LV2_INSTALL_DIR}/Velmora.lv2)
endif()

if(TARGET Velmora_VST3)
    install(DIRECTORY "$<TARGET_FILE_DIR:Velmora_VST3>/../../" DESTINATION ${VELMORA_VST3_INSTALL_DIR}/Velmora.vst3
            USE_SOURCE_PERMISSIONS)

    # The architecture folder inside the bundle, as the framework names it (x86_64-linux, ...).
    get_target_property(vst3_binary_dir Velmora_VST3 LIBRARY_OUTPUT_DIRECTORY)
    get_filename_component(vst3_architecture "${vst3_binary_dir}" NAME)
    velmora_strip_installed(Velmora_VST3 ${VELMORA_VST3_INSTALL_DIR}/Velmora.vst3/Contents/${vst3_architecture})
endif()

# The factory sounds that the build writes (tools/sounds): the preset files, which the editor's
# "load" opens, in share/velmora/presets; the VST3 presets where VST3 hosts look for the presets
# of the plug-in of this company and name: on Linux the shared folder
# /usr/share/vst3/presets/Velmora/Velmora, and in the Windows .zip a "VST3 Presets" folder to copy
# into Documents. The LV2 presets are in the LV2 bundle.
install(DIRECTORY ${VELMORA_FACTORY_SOUNDS_DIR}/presets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/velmora/presets)

if(TARGET Velmora_VST3)
    if(WIN32)
        set(vst3_presets_destination "VST3 Presets/Velmora/Velmora")
    else()
        set(vst3_presets_destination ${CMAKE_INSTALL_DATADIR}/vst3/presets/Velmora/Velmora)
    endif()

    install(DIRECTORY ${VELMORA_FACTORY_SOUNDS_DIR}/vst3/ DESTINATION ${vst3_presets_destination})
endif()

# A Linux desktop: the menu entry and the application icon in the hicolor theme, drawn by
# tools/art at the usual sizes and as vectors.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND TARGET Velmora_Standalone)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/velmora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

    foreach(size 16 22 24 32 48 64 128 256 512)
        install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/velmora-${size}.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
                RENAME velmora.png)
    endforeach()

    install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/velmora.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

# Linux's documentation of the package: the copyright in Debian's machine-readable form (it points
# at the system's copy of the GPL), the changelog, the manual pages and the AppStream metadata that
# software centres list. Elsewhere the licence goes into the package's top folder.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    if(VELMORA_DOCUMENTATION)
        include(cmake/VelmoraDocumentation.cmake)
    endif()
else()
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
endif()

#===================================================================================================
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "Velmora")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small polyphonic software synthesizer (standalone, LV2, VST3)")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Eight sine voices under one envelope, three effect stages (Color, Space, Age)\n"
    "and an output gain, played from five picture knobs. A standalone application\n"
    "that plays through ALSA or JACK from a MIDI keyboard or the computer keyboard,\n"
    "LV2 and VST3 plug-ins of the same synthesizer, and velmora-render, which\n"
    "renders MIDI files offline.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)

if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME velmora-${PROJECT_VERSION}-win64)
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)   # velmora_<version>_<architecture>.deb
    set(CPACK_DEBIAN_PACKAGE_SECTION sound)
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Velmora developers <velmora@velmora.invalid>")

    # The shared libraries that the binaries link, found by dpkg-shlibdeps, and those that the
    # framework opens at run time, which it cannot see: the X libraries without which no window
    # opens, and the font folder list (fontconfig-config, which brings a font) without which the
    # window draws no text.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, fontconfig-config")

    # Opened when present: the JACK client library (playing through JACK), and the X extensions for
    # mouse cursors, several screens and their scale.
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libjack-jackd2-0 | libjack0, libxcursor1, libxinerama1, libxrandr2, libxrender1")
endif()

include(CPack)
