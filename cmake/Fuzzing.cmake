# Coverage-guided fuzzing of the program's doors (tests/fuzz, docs/fuzzing.md).
#
# VELMORA_FUZZ builds the libFuzzer harnesses with clang. Like VELMORA_SANITIZE, it instruments
# every target, the framework included, so it is included before any target exists:
# - by default, AddressSanitizer and UndefinedBehaviorSanitizer (any report stops the program)
#   with libFuzzer's coverage instrumentation, so that the unit tests built in the same tree run
#   under both sanitizers too;
# - with VELMORA_FUZZ_COVERAGE, clang's source-based coverage instead (no sanitizers), to measure
#   how much of each door a corpus reaches (tests/fuzz/coverage.sh).
# Only the harnesses link libFuzzer's main (velmora_add_fuzzer, tests/fuzz/CMakeLists.txt).

option(VELMORA_FUZZ "Build the libFuzzer harnesses (clang), every target under ASan and UBSan" OFF)
option(VELMORA_FUZZ_COVERAGE "With VELMORA_FUZZ: source-based coverage instead of the sanitizers" OFF)

if(VELMORA_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "VELMORA_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14)")
    endif()

    if(VELMORA_SANITIZE)
        message(FATAL_ERROR "VELMORA_FUZZ chooses its own sanitizers: leave VELMORA_SANITIZE empty")
    endif()

    if(VELMORA_FUZZ_COVERAGE)
        add_compile_options(-fprofile-instr-generate -fcoverage-mapping -O1 -g1)
        add_link_options(-fprofile-instr-generate)
    else()
        # Light optimisation and line tables, as for VELMORA_SANITIZE. The function sanitizer is
        # left out: the plug-in formats' C interfaces are called through pointers of the
        # interface's types by design.
        add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function -fno-sanitize-recover=all
                            -fno-omit-frame-pointer -O1 -g1)
        add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
    endif()
endif()
