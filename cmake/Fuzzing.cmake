# The fuzz targets of tests/fuzz, built with clang's libFuzzer: every library
# of the platform carries the fuzzer's coverage and the sanitizers, and each
# tests/fuzz/fuzz_NAME.cpp becomes a program fuzz_NAME (see README.md).

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "The fuzz targets need clang: configure with -DCMAKE_CXX_COMPILER=clang++")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
