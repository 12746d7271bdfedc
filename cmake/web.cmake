# Third-party pieces of the web build. Debian's JSON header lives in
# /usr/include, which must not be on a wasm include path (the host's C library
# would shadow Emscripten's), so it comes through a folder of its own.
set(J36_SYSINC "${CMAKE_BINARY_DIR}/sysinc")
file(MAKE_DIRECTORY "${J36_SYSINC}")
foreach(lib nlohmann)
  if(NOT EXISTS "/usr/include/${lib}")
    message(FATAL_ERROR "The web build needs /usr/include/${lib} (Debian package nlohmann-json3-dev)")
  endif()
  file(CREATE_LINK "/usr/include/${lib}" "${J36_SYSINC}/${lib}" SYMBOLIC)
endforeach()
add_library(j36_nlohmann INTERFACE)
target_include_directories(j36_nlohmann SYSTEM INTERFACE "${J36_SYSINC}")
add_library(nlohmann_json::nlohmann_json ALIAS j36_nlohmann)

# The catalogue reader catches the JSON parser's exceptions.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)

# Standard headers the Emscripten release lacks under their standard names.
include_directories(SYSTEM "${CMAKE_SOURCE_DIR}/cmake/web-include")
# clang 14 finds the coroutine types under std::experimental and says so on every coroutine.
add_compile_options(-Wno-deprecated-experimental-coroutine)
# Every browser the game targets runs 128-bit wasm SIMD; the picture cutter and
# the painter's row loops vectorise with it.
add_compile_options(-msimd128)
add_link_options(-msimd128)

# Emscripten's JavaScript optimiser needs Debian's acorn, which a node that
# did not come from Debian does not look for: every link finds it, however
# the build is started (scripts/web, a preset build, an IDE).
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env "NODE_PATH=/usr/share/nodejs:$ENV{NODE_PATH}")
set(CMAKE_C_LINKER_LAUNCHER ${CMAKE_CXX_LINKER_LAUNCHER})
