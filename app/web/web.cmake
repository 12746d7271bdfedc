# The web build: game.js + game.wasm, and game.data with what the first frame
# needs (fonts, the catalogue, the game's settings, the credits). Card
# pictures (as their cards show), the levels' pictures (as a level opens),
# the sounds and the music stay beside the page and are fetched when wanted;
# scripts/web lays out the whole folder.
add_executable(jigsaw36 web/web_main.cpp)
target_link_libraries(jigsaw36 PRIVATE game engine j36_warnings)
set_target_properties(jigsaw36 PROPERTIES OUTPUT_NAME game SUFFIX ".js")
set(A "${J36_ASSET_DIR}")
# The levels' pictures are fetched when a level opens; until then each is
# there with its first kilobyte only (format and size, checked at start).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
file(GLOB_RECURSE J36_PICTURES CONFIGURE_DEPENDS "${A}/levels/*.jpg" "${A}/levels/*.png")
set(J36_HEADS "${CMAKE_CURRENT_BINARY_DIR}/heads")
add_custom_command(OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/fetched.txt"
  COMMAND ${CMAKE_COMMAND} -E rm -rf "${J36_HEADS}"
  COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/scripts/web_heads.py" "${A}" "${J36_HEADS}"
          "${CMAKE_CURRENT_BINARY_DIR}/fetched.txt" 1024
  DEPENDS ${J36_PICTURES} "${CMAKE_SOURCE_DIR}/scripts/web_heads.py"
  COMMENT "Picture headers for the web build")
add_custom_target(web_heads DEPENDS "${CMAKE_CURRENT_BINARY_DIR}/fetched.txt")
add_dependencies(jigsaw36 web_heads)
# The fonts, with the icon face cut down to the icons the game names (Debian's
# python3-fonttools, so Debian's own python first).
find_program(J36_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT J36_SYSTEM_PYTHON)
  set(J36_SYSTEM_PYTHON ${Python3_EXECUTABLE})
endif()
file(GLOB_RECURSE J36_ICON_NAMES_FROM CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/game/*.cpp" "${CMAKE_SOURCE_DIR}/game/*.h")
set(J36_FONTS "${CMAKE_CURRENT_BINARY_DIR}/fonts")
add_custom_command(OUTPUT "${J36_FONTS}/MaterialIcons-Regular.ttf"
  COMMAND ${J36_SYSTEM_PYTHON} "${CMAKE_SOURCE_DIR}/scripts/web_fonts.py" "${A}" "${CMAKE_SOURCE_DIR}/game"
          "${CMAKE_SOURCE_DIR}/engine" "${A}" "${J36_FONTS}"
  DEPENDS ${J36_ICON_NAMES_FROM} "${CMAKE_SOURCE_DIR}/scripts/web_fonts.py" "${A}/fonts/MaterialIcons-Regular.ttf"
          "${A}/levels/catalogue.json" "${A}/CREDITS.md"
  COMMENT "Fonts for the web build")
add_custom_target(web_fonts DEPENDS "${J36_FONTS}/MaterialIcons-Regular.ttf")
add_dependencies(jigsaw36 web_fonts)
set_property(TARGET jigsaw36 APPEND PROPERTY LINK_DEPENDS "${J36_FONTS}/MaterialIcons-Regular.ttf")
# Relinks when the packed files change.
set_property(TARGET jigsaw36 APPEND PROPERTY LINK_DEPENDS "${CMAKE_CURRENT_BINARY_DIR}/fetched.txt")
target_link_options(jigsaw36 PRIVATE
  -lidbfs.js -sFETCH=1 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=128MB -sENVIRONMENT=web -sEXIT_RUNTIME=0
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString
  "SHELL:--preload-file ${J36_FONTS}@/assets/fonts"
  "SHELL:--preload-file ${A}/levels/catalogue.json@/assets/levels/catalogue.json"
  "SHELL:--preload-file ${A}/game.json@/assets/game.json"
  "SHELL:--preload-file ${A}/CREDITS.md@/assets/CREDITS.md"
  "SHELL:--preload-file ${J36_HEADS}/levels@/assets/levels"
  "SHELL:--preload-file ${CMAKE_CURRENT_BINARY_DIR}/fetched.txt@/assets/fetched.txt")
