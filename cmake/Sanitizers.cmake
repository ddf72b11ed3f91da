# AddressSanitizer and UndefinedBehaviorSanitizer over everything built here:
# the first fault ends the process, so a test fails on it.

set(sanitizer_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_compile_options(${sanitizer_flags})
add_link_options(${sanitizer_flags})
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC's flow analysis over the instrumented code reports values it cannot
  # see initialised (inside std::regex and std::function) that are.
  add_compile_options(-Wno-maybe-uninitialized)
endif()

# Every program keeps Mesa's driver loaded to its end (see the source).
find_file(mesa_software_driver swrast_dri.so
          PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/dri /usr/lib64/dri /usr/lib/dri
          NO_DEFAULT_PATH REQUIRED)
add_library(keep_mesa_driver_loaded OBJECT ${CMAKE_SOURCE_DIR}/tests/sanitizers/KeepDriverLoaded.cpp)
target_compile_definitions(keep_mesa_driver_loaded PRIVATE MESA_SOFTWARE_DRIVER="${mesa_software_driver}")
link_libraries(keep_mesa_driver_loaded ${CMAKE_DL_LIBS})
