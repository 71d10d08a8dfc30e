# The fuzz targets: tests/fuzz/NAME.cpp builds fuzz_NAME (the target "fuzz"
# builds them all), and each runs as the test fuzz.NAME: a fixed number of
# inputs from a fixed seed, at most VORREX_FUZZ_SECONDS, starting from the
# seed inputs in tests/fuzz/corpus/NAME/. The inputs it finds are kept in
# BUILD/fuzz/NAME/ and an input that fails in BUILD/fuzz/NAME-crash-*; such
# an input becomes a row of the unit tests of the code it broke.
set(VORREX_FUZZ_RUNS 10000 CACHE STRING "inputs per fuzz test")
set(VORREX_FUZZ_SECONDS 10 CACHE STRING "time limit of one fuzz test")
# Each target links the layer that its code lies in (and those below it).
set(VORREX_FUZZ_LINKS_utf8 vorrex_foundation)
set(VORREX_FUZZ_LINKS_line_scan vorrex_search)
set(VORREX_FUZZ_LINKS_ignore vorrex_search)

enable_testing()
add_custom_target(fuzz)
file(GLOB VORREX_FUZZ_SOURCES CONFIGURE_DEPENDS tests/fuzz/*.cpp)
foreach(source ${VORREX_FUZZ_SOURCES})
  get_filename_component(name ${source} NAME_WE)
  add_executable(fuzz_${name} ${source})
  if(DEFINED VORREX_FUZZ_LINKS_${name})
    target_link_libraries(fuzz_${name} PRIVATE ${VORREX_FUZZ_LINKS_${name}})
  else()
    target_link_libraries(fuzz_${name} PRIVATE vorrex_app)
  endif()
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzz fuzz_${name})
  set(found ${CMAKE_BINARY_DIR}/fuzz/${name})
  file(MAKE_DIRECTORY ${found})
  add_test(NAME fuzz.${name}
           COMMAND fuzz_${name} -seed=1 -runs=${VORREX_FUZZ_RUNS} -max_total_time=${VORREX_FUZZ_SECONDS}
                   -print_final_stats=1 -artifact_prefix=${found}- ${found}
                   ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name})
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz)
endforeach()
