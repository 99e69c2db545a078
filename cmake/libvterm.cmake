# libvterm 0.3.3, compiled from Debian's source package of the next release
# (scripts/fetch-libvterm.sh): Debian 12's 0.1.4 applies only the first mode
# of "CSI ? a;b h" and loses a window title split between two reads.
set(LIBVTERM_DIR "${CMAKE_CURRENT_SOURCE_DIR}/third_party/libvterm")
if(NOT EXISTS "${LIBVTERM_DIR}/src/vterm.c")
  message(FATAL_ERROR "libvterm source missing in ${LIBVTERM_DIR}: run scripts/fetch-libvterm.sh")
endif()
file(GLOB libvterm_sources "${LIBVTERM_DIR}/src/*.c")
add_library(libvterm STATIC ${libvterm_sources})
set_target_properties(libvterm PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON)
target_include_directories(libvterm SYSTEM PUBLIC "${LIBVTERM_DIR}/include")
# Third-party code: built as it comes, without our warning set.
target_compile_options(libvterm PRIVATE -w)
