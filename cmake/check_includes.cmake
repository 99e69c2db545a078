# Holds every #include "module/..." to the module order: a file may include
# its own module and the modules its module uses (cmake/modules.cmake), never
# one above it. A link error would catch only some of these; an include of a
# header-only part of a higher module would pass the build unnoticed.
#
#   cmake -DSOURCE_DIR=<repository> -DMODULES=<build>/modules.txt -P check_includes.cmake
#
# Who may include what:
#   src/<module>/...     that module and what it uses; a file under src/ that
#                        belongs to no declared module is itself a fault
#   src/main.cpp         the program: every module but the testing libraries
#   tests/<module>/...   that module, what it uses, and the testing libraries
#   tests/fixtures, bench: anything
#
# Only the platform module calls the operating system: its headers (unistd.h,
# fcntl.h, sys/..., pthread.h, windows.h, ...) are refused elsewhere in src/.

cmake_minimum_required(VERSION 3.25)

file(STRINGS "${MODULES}" lines)
set(modules "")
set(testing "")
foreach(line IN LISTS lines)
  string(REPLACE "|" ";" fields "${line}")
  list(GET fields 0 name)
  list(GET fields 1 kind)
  list(LENGTH fields count)
  set(uses "")
  if(count GREATER 2)
    list(GET fields 2 uses)
    string(REPLACE "," ";" uses "${uses}")
  endif()
  list(APPEND modules ${name})
  if(kind STREQUAL "testing")
    list(APPEND testing ${name})
  endif()
  set("uses_${name}" ${uses})
endforeach()

# The module a path below src/ or tests/ belongs to: the longest declared
# module name that is a whole-folder prefix of it; empty when none.
function(owner_of out relative)
  set(best "")
  set(best_length 0)
  foreach(module IN LISTS modules)
    string(FIND "${relative}/" "${module}/" at)
    string(LENGTH "${module}" length)
    if(at EQUAL 0 AND length GREATER best_length)
      set(best ${module})
      set(best_length ${length})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

set(os_headers
  "unistd\\.h" "fcntl\\.h" "sys/[^>]*" "pwd\\.h" "grp\\.h" "pthread\\.h" "poll\\.h" "netinet/[^>]*"
  "arpa/[^>]*" "netdb\\.h" "dirent\\.h" "signal\\.h" "termios\\.h" "dlfcn\\.h" "spawn\\.h"
  "windows\\.h" "winsock2\\.h" "shlobj\\.h" "X11/[^>]*")
list(JOIN os_headers "|" os_pattern)

set(faults "")
file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}"
  "${SOURCE_DIR}/src/*.cpp" "${SOURCE_DIR}/src/*.hpp" "${SOURCE_DIR}/src/*.h"
  "${SOURCE_DIR}/tests/*.cpp" "${SOURCE_DIR}/tests/*.hpp")
foreach(file IN LISTS files)
  set(allowed "")
  set(check_os FALSE)
  if(file STREQUAL "src/main.cpp")
    set(allowed ${modules})
    list(REMOVE_ITEM allowed ${testing})
  elseif(file MATCHES "^src/(.*)$")
    owner_of(owner "${CMAKE_MATCH_1}")
    if(owner STREQUAL "")
      list(APPEND faults "${file}: belongs to no module; declare its folder in the order (CMakeLists.txt)")
      continue()
    endif()
    set(allowed ${owner} ${uses_${owner}})
    if(NOT owner STREQUAL "platform")
      set(check_os TRUE)
    endif()
  elseif(file MATCHES "^tests/fixtures/")
    continue()
  elseif(file MATCHES "^tests/(.*)$")
    owner_of(owner "${CMAKE_MATCH_1}")
    if(owner STREQUAL "")
      continue()
    endif()
    set(allowed ${owner} ${uses_${owner}} ${testing})
  endif()

  file(STRINGS "${SOURCE_DIR}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(include IN LISTS includes)
    if(include MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(header "${CMAKE_MATCH_1}")
      owner_of(target "${header}")
      if(NOT target STREQUAL "" AND NOT target IN_LIST allowed)
        list(APPEND faults "${file}: includes ${header}, but ${target} is not below this file's module")
      endif()
    elseif(check_os AND include MATCHES "#[ \t]*include[ \t]*<(${os_pattern})>")
      list(APPEND faults "${file}: includes <${CMAKE_MATCH_1}>, but only src/platform calls the operating system")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "includes against the module order:\n  ${text}")
endif()
list(LENGTH files checked)
message(STATUS "module includes: ${checked} files follow the order")
