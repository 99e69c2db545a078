# The interface library, the program, the interface tests and the benchmarks.

find_package(OpenGL REQUIRED COMPONENTS OpenGL)
find_package(Freetype REQUIRED)

# ---- Dear ImGui, compiled from Debian's source package (scripts/fetch-imgui.sh) ----
# 32-bit ImWchar changes the library's ABI, so every file that includes imgui.h
# must see the same definitions: they are PUBLIC on this target.
set(IMGUI_DIR "${CMAKE_CURRENT_SOURCE_DIR}/third_party/imgui")
if(NOT EXISTS "${IMGUI_DIR}/imgui.cpp")
  message(FATAL_ERROR "Dear ImGui source missing in ${IMGUI_DIR}: run scripts/fetch-imgui.sh")
endif()
file(GLOB imgui_sources "${IMGUI_DIR}/imgui*.cpp")
add_library(imgui STATIC ${imgui_sources} "${IMGUI_DIR}/misc/freetype/imgui_freetype.cpp")
target_include_directories(imgui SYSTEM PUBLIC "${IMGUI_DIR}" "${IMGUI_DIR}/misc/freetype")
target_compile_definitions(imgui PUBLIC
  IMGUI_USE_WCHAR32 IMGUI_ENABLE_FREETYPE IMGUI_DISABLE_OBSOLETE_FUNCTIONS IMGUI_DEFINE_MATH_OPERATORS)
target_link_libraries(imgui PUBLIC Freetype::Freetype)
# Third-party code: built as it comes, without our warning set.
target_compile_options(imgui PRIVATE -Wno-deprecated-enum-enum-conversion -Wno-stringop-overflow)

# ---- built-in fonts, from Debian's font packages ----
function(skelvane_find_font var name)
  find_file(${var} ${name} REQUIRED NO_DEFAULT_PATH PATHS
    /usr/share/fonts/opentype/inter /usr/share/fonts/truetype/inter
    /usr/share/fonts/truetype/jetbrains-mono /usr/share/fonts/opentype/noto
    /usr/share/fonts/truetype/ancient-scripts)
endfunction()
# The order is the order of skelvane::ui::BuiltinFont.
skelvane_find_font(SKELVANE_FONT_INTER Inter-Regular.otf)
skelvane_find_font(SKELVANE_FONT_INTER_SEMIBOLD Inter-SemiBold.otf)
skelvane_find_font(SKELVANE_FONT_MONO JetBrainsMono-Regular.ttf)
skelvane_find_font(SKELVANE_FONT_MONO_BOLD JetBrainsMono-Bold.ttf)
skelvane_find_font(SKELVANE_FONT_CJK NotoSansCJK-Regular.ttc)
skelvane_find_font(SKELVANE_FONT_SYMBOLS Symbola_hint.ttf)

# ---- the interface library ----
file(GLOB_RECURSE ui_sources CONFIGURE_DEPENDS src/ui/*.cpp)
add_library(skelvane_ui STATIC ${ui_sources})
target_include_directories(skelvane_ui PUBLIC src)
target_compile_options(skelvane_ui PRIVATE ${SKELVANE_WARNINGS})
target_link_libraries(skelvane_ui PUBLIC skelvane_images skelvane_syntax skelvane_core imgui SDL2::SDL2 OpenGL::GL)
skelvane_embed(skelvane_ui fonts
  ${SKELVANE_FONT_INTER} ${SKELVANE_FONT_INTER_SEMIBOLD} ${SKELVANE_FONT_MONO} ${SKELVANE_FONT_MONO_BOLD}
  ${SKELVANE_FONT_CJK} ${SKELVANE_FONT_SYMBOLS})
skelvane_embed(skelvane_ui images "${CMAKE_CURRENT_SOURCE_DIR}/assets/icon.png")

add_executable(skelvane src/main.cpp)
target_compile_options(skelvane PRIVATE ${SKELVANE_WARNINGS})
target_link_libraries(skelvane PRIVATE skelvane_ui skelvane_core)

# ---- interface tests: frames driven headlessly, and real windows under Xvfb ----
enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)
file(GLOB_RECURSE ui_test_sources CONFIGURE_DEPENDS tests/ui/*.cpp)
if(ui_test_sources)
  add_executable(ui_tests ${ui_test_sources})
  target_include_directories(ui_tests PRIVATE tests)
  target_compile_options(ui_tests PRIVATE ${SKELVANE_WARNINGS})
  target_link_libraries(ui_tests PRIVATE skelvane_ui GTest::gtest GTest::gmock GTest::gtest_main)
  # Real windows share one X display: they take turns so that no other
  # window steals their pointer or focus.
  gtest_discover_tests(ui_tests TEST_FILTER "-WindowSystem*" DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
  gtest_discover_tests(ui_tests TEST_FILTER "WindowSystem*" DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 120 RESOURCE_LOCK x_display)
endif()

# ---- benchmarks, with a one-run smoke in the test suite so they cannot rot ----
find_package(benchmark REQUIRED)
file(GLOB_RECURSE ui_bench_sources CONFIGURE_DEPENDS bench/ui/*.cpp)
if(ui_bench_sources)
  add_executable(ui_bench ${ui_bench_sources})
  target_compile_options(ui_bench PRIVATE ${SKELVANE_WARNINGS})
  target_link_libraries(ui_bench PRIVATE skelvane_ui benchmark::benchmark)
  add_test(NAME ui_bench_smoke COMMAND ui_bench --benchmark_min_time=0 --benchmark_repetitions=1)
endif()

# ---- the real program on the test display ----
add_test(NAME program_starts_under_x COMMAND bash ${CMAKE_SOURCE_DIR}/tests/program/starts_under_x.sh $<TARGET_FILE:skelvane>)
set_tests_properties(program_starts_under_x PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60 RESOURCE_LOCK x_display)
