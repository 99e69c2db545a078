# toml++ from Debian's libtomlplusplus-dev, with cmake/tomlplusplus.patch
# applied: its headers are copied into the build folder, patched there, and
# put ahead of the system's copy for every module (the implementation is
# compiled into core, core/toml_document.cpp). The copy is made again when
# the patch or the installed version changes.
find_path(TOMLPP_SYSTEM_INCLUDE_DIR toml++/toml.h REQUIRED)
set(TOMLPP_PATCH "${CMAKE_CURRENT_SOURCE_DIR}/cmake/tomlplusplus.patch")
set(TOMLPP_INCLUDE_DIR "${CMAKE_BINARY_DIR}/tomlplusplus")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${TOMLPP_PATCH}" "${TOMLPP_SYSTEM_INCLUDE_DIR}/toml++/impl/version.h")

file(SHA256 "${TOMLPP_PATCH}" patch_hash)
file(SHA256 "${TOMLPP_SYSTEM_INCLUDE_DIR}/toml++/impl/version.h" version_hash)
set(stamp "${TOMLPP_INCLUDE_DIR}/.patched-${patch_hash}-${version_hash}")
if(NOT EXISTS "${stamp}")
  find_program(PATCH_PROGRAM patch REQUIRED)
  file(REMOVE_RECURSE "${TOMLPP_INCLUDE_DIR}")
  file(COPY "${TOMLPP_SYSTEM_INCLUDE_DIR}/toml++" DESTINATION "${TOMLPP_INCLUDE_DIR}")
  execute_process(COMMAND "${PATCH_PROGRAM}" -p1 --batch --quiet -i "${TOMLPP_PATCH}"
                  WORKING_DIRECTORY "${TOMLPP_INCLUDE_DIR}"
                  RESULT_VARIABLE patch_result OUTPUT_VARIABLE patch_output ERROR_VARIABLE patch_output)
  if(NOT patch_result EQUAL 0)
    message(FATAL_ERROR "cmake/tomlplusplus.patch does not apply to the toml++ in "
                        "${TOMLPP_SYSTEM_INCLUDE_DIR}:\n${patch_output}")
  endif()
  file(TOUCH "${stamp}")
endif()
