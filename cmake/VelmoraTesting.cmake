# How a test program is added, the same way in every test folder.

find_package(GTest REQUIRED)
include(GoogleTest)

# velmora_add_test_program(<name> LABEL <label> TIMEOUT <seconds>
#                          [TESTS <pattern>...] [SOURCES <file>...] [LIBRARIES <target>...]
#                          [TEST_PREFIX <prefix>] [ONE_ENTRY] [NO_PRETTY_VALUES] [PROPERTIES <property> <value>...])
#
# Builds <name> from the test files of the calling folder (*Tests.cpp, and *Tests_posix.cpp or
# *Tests_windows.cpp for this platform; TESTS names other patterns when one folder holds two
# programs) and the support SOURCES, linked with LIBRARIES, with the project's warnings. Each
# test case becomes a ctest entry (ONE_ENTRY: the whole program is one, for tests that share a
# costly set-up) with the LABEL, the PROPERTIES and a TIMEOUT that only stops a hung run.
function(velmora_add_test_program name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "ONE_ENTRY;NO_PRETTY_VALUES" "LABEL;TIMEOUT;TEST_PREFIX" "TESTS;SOURCES;LIBRARIES;PROPERTIES")

    if(NOT arg_LABEL OR NOT arg_TIMEOUT)
        message(FATAL_ERROR "velmora_add_test_program(${name}): LABEL and TIMEOUT are required")
    endif()

    if(NOT arg_TESTS)
        set(arg_TESTS *Tests.cpp *Tests_${VELMORA_PLATFORM}.cpp)
    endif()

    list(TRANSFORM arg_TESTS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    file(GLOB test_files CONFIGURE_DEPENDS ${arg_TESTS})

    if(NOT test_files)
        message(FATAL_ERROR "velmora_add_test_program(${name}): no test files match ${arg_TESTS}")
    endif()

    add_executable(${name} ${test_files} ${arg_SOURCES})
    target_link_libraries(${name} PRIVATE ${arg_LIBRARIES})
    velmora_project_warnings(${name})

    if(arg_ONE_ENTRY)
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES LABELS ${arg_LABEL} TIMEOUT ${arg_TIMEOUT} ${arg_PROPERTIES})
        return()
    endif()

    set(pretty)
    if(arg_NO_PRETTY_VALUES)
        set(pretty NO_PRETTY_VALUES)
    endif()

    gtest_discover_tests(${name} TEST_PREFIX "${arg_TEST_PREFIX}" DISCOVERY_TIMEOUT 60 ${pretty}
                         PROPERTIES LABELS ${arg_LABEL} TIMEOUT ${arg_TIMEOUT} ${arg_PROPERTIES})
endfunction()
