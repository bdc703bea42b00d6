# Instrumented builds (see docs/DEVELOPING.md, "Sanitizers and fuzzing").
#
#   -DCORVALEN_SANITIZE=ON  everything built with AddressSanitizer and
#                           UndefinedBehaviorSanitizer; the tests then run
#                           under them (scripts/setup.sh check).
#   -DCORVALEN_FUZZ=ON      with clang: the libFuzzer harnesses in fuzz/
#                           (target corvalen_fuzzers), the code they drive
#                           instrumented for coverage, ASan and UBSan.
option(CORVALEN_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(CORVALEN_FUZZ "Build the libFuzzer harnesses (clang only)" OFF)

# Any report ends the run: a finding must never scroll past as a warning.
set(CORVALEN_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

if(CORVALEN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "CORVALEN_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  # Line tables for readable stack traces, coverage hooks for the fuzzer.
  add_compile_options(${CORVALEN_SANITIZER_FLAGS} -fsanitize=fuzzer-no-link -gline-tables-only)
  # Blocks small enough for ASan's pooled allocator: thousands of runs a
  # second instead of tens (the line reader's harness still tries 1 MiB).
  add_compile_definitions(CORVALEN_LINE_BLOCK_SIZE=65536)
  add_link_options(${CORVALEN_SANITIZER_FLAGS})
elseif(CORVALEN_SANITIZE)
  add_compile_options(${CORVALEN_SANITIZER_FLAGS} -g1)
  add_link_options(${CORVALEN_SANITIZER_FLAGS})
endif()
