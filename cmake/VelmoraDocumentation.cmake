# Linux's documentation of the installed programs and of the package: the copyright in Debian's
# machine-readable form, the changelog, the manual pages and the AppStream metadata. Debian wants
# the changelog and the manual pages compressed (gzip -n: no name or time stamp inside, so the
# package is the same from build to build).

find_program(VELMORA_GZIP gzip REQUIRED)
find_program(VELMORA_HELP2MAN help2man REQUIRED)

set(VELMORA_DOC_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/doc/velmora)
set(documentation_dir ${PROJECT_BINARY_DIR}/documentation)
file(MAKE_DIRECTORY ${documentation_dir})

# The changelog's newest entry is this version's, so that the package never ships another's notes.
file(STRINGS ${PROJECT_SOURCE_DIR}/resources/debian/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^velmora \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "resources/debian/changelog: the newest entry is not for version ${PROJECT_VERSION}:\n${changelog_head}")
endif()

# Compresses `source` into `output`, as a step of the build.
function(velmora_compress source output)
    add_custom_command(OUTPUT ${output}
        COMMAND ${VELMORA_GZIP} -9 -n -c ${source} > ${output}
        DEPENDS ${source}
        VERBATIM)
endfunction()

velmora_compress(${PROJECT_SOURCE_DIR}/resources/debian/changelog ${documentation_dir}/changelog.gz)

# The standalone's manual page is written by hand (the program takes no options); the renderer's
# is made from its --help, so that it says what the program does.
set(documentation_files ${documentation_dir}/changelog.gz)

if(TARGET Velmora_Standalone)
    configure_file(${PROJECT_SOURCE_DIR}/resources/Velmora.1.in ${documentation_dir}/Velmora.1 @ONLY)
    velmora_compress(${documentation_dir}/Velmora.1 ${documentation_dir}/Velmora.1.gz)
    list(APPEND documentation_files ${documentation_dir}/Velmora.1.gz)
endif()

add_custom_command(OUTPUT ${documentation_dir}/velmora-render.1
    COMMAND ${VELMORA_HELP2MAN} --no-info --no-discard-stderr --version-string=${PROJECT_VERSION}
            "--name=render MIDI files through the Velmora synthesizer"
            --output=${documentation_dir}/velmora-render.1 $<TARGET_FILE:velmora-render>
    DEPENDS velmora-render
    VERBATIM)
velmora_compress(${documentation_dir}/velmora-render.1 ${documentation_dir}/velmora-render.1.gz)
list(APPEND documentation_files ${documentation_dir}/velmora-render.1.gz)

add_custom_target(velmora_documentation ALL DEPENDS ${documentation_files})

install(FILES ${PROJECT_SOURCE_DIR}/resources/debian/copyright ${documentation_dir}/changelog.gz
        DESTINATION ${VELMORA_DOC_INSTALL_DIR})
list(FILTER documentation_files INCLUDE REGEX "\\.1\\.gz$")
install(FILES ${documentation_files} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# What software centres list: the application, with the desktop entry that starts it.
if(TARGET Velmora_Standalone)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/invalid.velmora.Velmora.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()
