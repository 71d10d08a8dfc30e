# PCRE2, the regular expression library, as the target vorrex_pcre2: the
# system's libpcre2-8 on Linux; for Windows the 8-bit static library built
# here from PCRE2's sources (scripts/setup.sh unpacks Debian's source package
# into third_party/pcre2), with its JIT, so each .exe stays one file.
add_library(vorrex_pcre2 INTERFACE)
if(WIN32)
  set(VORREX_PCRE2_SOURCE "${CMAKE_SOURCE_DIR}/third_party/pcre2" CACHE PATH
      "PCRE2's source tree (scripts/setup.sh unpacks it)")
  foreach(option PCRE2_BUILD_PCRE2_8 PCRE2_SUPPORT_JIT BUILD_STATIC_LIBS)
    set(${option} ON CACHE BOOL "" FORCE)
  endforeach()
  foreach(option PCRE2_BUILD_PCRE2_16 PCRE2_BUILD_PCRE2_32 PCRE2_BUILD_PCRE2GREP PCRE2_BUILD_TESTS
                 PCRE2_SUPPORT_LIBBZ2 PCRE2_SUPPORT_LIBZ PCRE2_SUPPORT_LIBEDIT PCRE2_SUPPORT_LIBREADLINE
                 BUILD_SHARED_LIBS)
    set(${option} OFF CACHE BOOL "" FORCE)
  endforeach()
  add_subdirectory(${VORREX_PCRE2_SOURCE} ${CMAKE_BINARY_DIR}/pcre2 EXCLUDE_FROM_ALL)
  # Defines PCRE2_STATIC for its users.
  target_link_libraries(vorrex_pcre2 INTERFACE pcre2-8-static)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
  target_link_libraries(vorrex_pcre2 INTERFACE PkgConfig::PCRE2)
endif()
