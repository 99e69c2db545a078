# What the interface modules build on: Dear ImGui compiled from Debian's
# source package, SDL2, OpenGL and the built-in fonts.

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
# The terminal's italic faces.
skelvane_find_font(SKELVANE_FONT_MONO_ITALIC JetBrainsMono-Italic.ttf)
skelvane_find_font(SKELVANE_FONT_MONO_BOLD_ITALIC JetBrainsMono-BoldItalic.ttf)
set(SKELVANE_FONTS
  ${SKELVANE_FONT_INTER} ${SKELVANE_FONT_INTER_SEMIBOLD} ${SKELVANE_FONT_MONO} ${SKELVANE_FONT_MONO_BOLD}
  ${SKELVANE_FONT_CJK} ${SKELVANE_FONT_SYMBOLS} ${SKELVANE_FONT_MONO_ITALIC} ${SKELVANE_FONT_MONO_BOLD_ITALIC})
