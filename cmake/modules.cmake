# One static library per module, in one order.
#
# skelvane_module(<name> [DEPS <module>...] [LINKS <target>...] [TESTING]
#                 [TEST_PROPERTIES <property> <value>...])
#
# A module is the folder src/<name> ("ssh", "ui/widgets"); its library is
# skelvane_<name with "/" as "_">. The calls are made lowest module first, and
# that sequence is the order: DEPS may name only modules declared before, so a
# library can never link a module above it. A module may use its DEPS and
# everything they use; LINKS are outside libraries. The include check
# (cmake/check_includes.cmake, the test "module_includes") holds the sources
# to the same rule, header-only includes too.
#
# - Sources under a folder named after an operating system ("linux",
#   "windows", "macos") are built only for that target system.
# - A module whose folder does not exist yet keeps its place in the order and
#   builds nothing; later modules may already name it in DEPS.
# - A module of headers only is an interface library.
# - TESTING marks a library for tests only: the program never links it, no
#   module may name it in DEPS, and every module's tests may use it.
# - tests/<name>/**/*_test.cpp become the test binary <library>_tests,
#   registered with ctest; it links the module, the fixtures of tests/fixtures
#   and the testing libraries. skelvane_modules_done() ends the list.

set_property(GLOBAL PROPERTY SKELVANE_MODULES "")
set_property(GLOBAL PROPERTY SKELVANE_TESTING_MODULES "")
set_property(GLOBAL PROPERTY SKELVANE_MODULE_MAP "")

function(skelvane_module_target out name)
  string(REPLACE "/" "_" flat "${name}")
  set(${out} "skelvane_${flat}" PARENT_SCOPE)
endfunction()

# Sources of one folder, without those meant for another operating system.
function(skelvane_module_sources out folder pattern)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS "${folder}/${pattern}")
  set(systems linux windows macos)
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    list(REMOVE_ITEM systems linux)
  elseif(WIN32)
    list(REMOVE_ITEM systems windows)
  elseif(APPLE)
    list(REMOVE_ITEM systems macos)
  endif()
  foreach(system IN LISTS systems)
    list(FILTER found EXCLUDE REGEX "^${folder}/(.*/)?${system}/")
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

function(skelvane_module name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "TESTING" "" "DEPS;LINKS;TEST_PROPERTIES")
  get_property(declared GLOBAL PROPERTY SKELVANE_MODULES)
  get_property(testing_modules GLOBAL PROPERTY SKELVANE_TESTING_MODULES)
  if(name IN_LIST declared)
    message(FATAL_ERROR "module ${name} is declared twice")
  endif()

  # Everything the module may use: its DEPS and, through them, theirs.
  set(closure "")
  set(dep_targets "")
  foreach(dep IN LISTS arg_DEPS)
    if(NOT dep IN_LIST declared)
      message(FATAL_ERROR "module ${name} names ${dep}, which is not declared before it: "
                          "a module may use only the modules below it in the order")
    endif()
    if(dep IN_LIST testing_modules AND NOT arg_TESTING)
      message(FATAL_ERROR "module ${name} names the testing library ${dep}: only tests may use it")
    endif()
    get_property(dep_closure GLOBAL PROPERTY "SKELVANE_CLOSURE_${dep}")
    list(APPEND closure ${dep} ${dep_closure})
    skelvane_module_target(dep_target ${dep})
    list(APPEND dep_targets ${dep_target})
  endforeach()
  list(REMOVE_DUPLICATES closure)
  set_property(GLOBAL PROPERTY "SKELVANE_CLOSURE_${name}" "${closure}")
  set_property(GLOBAL APPEND PROPERTY SKELVANE_MODULES ${name})
  if(arg_TESTING)
    set_property(GLOBAL APPEND PROPERTY SKELVANE_TESTING_MODULES ${name})
  endif()
  string(REPLACE ";" "," closure_text "${closure}")
  set(kind module)
  if(arg_TESTING)
    set(kind testing)
  endif()
  set_property(GLOBAL APPEND PROPERTY SKELVANE_MODULE_MAP "${name}|${kind}|${closure_text}")

  skelvane_module_target(target ${name})
  set(folder "${PROJECT_SOURCE_DIR}/src/${name}")
  skelvane_module_sources(sources "${folder}" "*.cpp")
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_compile_options(${target} PRIVATE ${SKELVANE_WARNINGS})
    target_link_libraries(${target} PUBLIC ${dep_targets} ${arg_LINKS})
  else()
    # Headers only, or a folder still to come.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${target} INTERFACE ${dep_targets} ${arg_LINKS})
  endif()

  set_property(GLOBAL PROPERTY "SKELVANE_TEST_PROPERTIES_${name}" "${arg_TEST_PROPERTIES}")
endfunction()

# Ends the list of modules: makes the test binaries (each links every
# testing library), writes the order for the include check and registers the
# check as a test.
function(skelvane_modules_done)
  get_property(modules GLOBAL PROPERTY SKELVANE_MODULES)
  get_property(testing_modules GLOBAL PROPERTY SKELVANE_TESTING_MODULES)
  set(testing_targets "")
  foreach(testing IN LISTS testing_modules)
    skelvane_module_target(testing_target ${testing})
    list(APPEND testing_targets ${testing_target})
  endforeach()
  foreach(name IN LISTS modules)
    skelvane_module_sources(tests "${PROJECT_SOURCE_DIR}/tests/${name}" "*_test.cpp")
    if(NOT tests OR NOT BUILD_TESTING)
      continue()
    endif()
    skelvane_module_target(target ${name})
    get_property(properties GLOBAL PROPERTY "SKELVANE_TEST_PROPERTIES_${name}")
    add_executable(${target}_tests ${tests})
    target_include_directories(${target}_tests PRIVATE "${PROJECT_SOURCE_DIR}/tests")
    target_compile_options(${target}_tests PRIVATE ${SKELVANE_WARNINGS})
    target_link_libraries(${target}_tests PRIVATE
      ${target} ${testing_targets} skelvane_fixtures GTest::gtest GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${target}_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 ${properties})
  endforeach()

  get_property(map GLOBAL PROPERTY SKELVANE_MODULE_MAP)
  string(REPLACE ";" "\n" text "${map}")
  file(WRITE "${CMAKE_BINARY_DIR}/modules.txt" "${text}\n")
  if(BUILD_TESTING)
    add_test(NAME module_includes
             COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DMODULES=${CMAKE_BINARY_DIR}/modules.txt
                     -P ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake)
  endif()
endfunction()
