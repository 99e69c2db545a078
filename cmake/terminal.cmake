# The terminal core: libvterm 0.3.3 compiled from Debian's source package
# (scripts/fetch-libvterm.sh), our own grid over its state layer, and the key
# encoder. Sits above core and below session.

# ---- libvterm ----
set(LIBVTERM_DIR "${CMAKE_CURRENT_SOURCE_DIR}/third_party/libvterm")
if(NOT EXISTS "${LIBVTERM_DIR}/src/vterm.c")
  message(FATAL_ERROR "libvterm source missing in ${LIBVTERM_DIR}: run scripts/fetch-libvterm.sh")
endif()
file(GLOB libvterm_sources "${LIBVTERM_DIR}/src/*.c")
add_library(libvterm STATIC ${libvterm_sources})
set_target_properties(libvterm PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON POSITION_INDEPENDENT_CODE ON)
target_include_directories(libvterm SYSTEM PUBLIC "${LIBVTERM_DIR}/include")
# Third-party code: built as it comes, without our warning set.
target_compile_options(libvterm PRIVATE -w)

# ---- the terminal module ----
file(GLOB_RECURSE terminal_sources CONFIGURE_DEPENDS src/terminal/*.cpp)
add_library(skelvane_terminal STATIC ${terminal_sources})
target_include_directories(skelvane_terminal PUBLIC src)
# The printable-run fast path reads libvterm's own state record (its version
# is pinned by the fetch script).
target_include_directories(skelvane_terminal SYSTEM PRIVATE "${LIBVTERM_DIR}/src")
target_compile_options(skelvane_terminal PRIVATE ${SKELVANE_WARNINGS})
target_link_libraries(skelvane_terminal PUBLIC skelvane_core PRIVATE libvterm PkgConfig::pcre2)

file(GLOB_RECURSE terminal_tests CONFIGURE_DEPENDS tests/terminal/*_test.cpp)
if(terminal_tests)
  add_executable(terminal_tests ${terminal_tests})
  target_include_directories(terminal_tests PRIVATE tests)
  target_compile_options(terminal_tests PRIVATE ${SKELVANE_WARNINGS})
  target_link_libraries(terminal_tests PRIVATE skelvane_terminal libvterm GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(terminal_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endif()

# ---- throughput against libvterm's own screen, with a one-run smoke ----
file(GLOB_RECURSE terminal_bench_sources CONFIGURE_DEPENDS bench/terminal/*.cpp)
if(terminal_bench_sources)
  add_executable(terminal_bench ${terminal_bench_sources})
  target_compile_options(terminal_bench PRIVATE ${SKELVANE_WARNINGS})
  target_link_libraries(terminal_bench PRIVATE skelvane_terminal libvterm)
  add_test(NAME terminal_bench_smoke COMMAND terminal_bench --smoke)
endif()
