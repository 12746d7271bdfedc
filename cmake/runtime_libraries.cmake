# Libraries the desktop platform opens while it runs (dlopen) instead of being
# linked to: sound (SDL2_mixer), fonts (SDL2_ttf), HTTP (libcurl) and the HEIF
# decoder (libheif). Each one and everything it brings would otherwise load
# before main(), in front of the first frame.
#
# j36_runtime_libraries(<target>) gives <target> the headers of these
# libraries (not their link lines) and, as J36_<NAME>_SONAME, the name each is
# opened by: the soname of the library found here, so the program asks for the
# same version it was built against.
find_package(PkgConfig REQUIRED)
pkg_check_modules(J36_HEIF REQUIRED libheif)

function(j36_runtime_soname out name)
  find_library(J36_RUNTIME_LIB_${name} NAMES ${name} NO_CACHE)
  if(NOT J36_RUNTIME_LIB_${name})
    message(FATAL_ERROR "lib${name} not found (its soname is needed to open it at run time)")
  endif()
  execute_process(COMMAND ${CMAKE_READELF} -d "${J36_RUNTIME_LIB_${name}}" OUTPUT_VARIABLE dynamic ERROR_QUIET)
  string(REGEX MATCH "\\(SONAME\\)[^[]*\\[([^]]+)\\]" found "${dynamic}")
  set(soname "${CMAKE_MATCH_1}")
  if(NOT soname)
    message(FATAL_ERROR "${J36_RUNTIME_LIB_${name}} names no soname")
  endif()
  set(${out} "${soname}" PARENT_SCOPE)
endfunction()

j36_runtime_soname(J36_CURL_SONAME curl)
j36_runtime_soname(J36_MIXER_SONAME SDL2_mixer)
j36_runtime_soname(J36_TTF_SONAME SDL2_ttf)
j36_runtime_soname(J36_HEIF_SONAME heif)
# Each library and the source whose function table (its F(member, symbol)
# lines) names what is taken from it: packaging/ turns these into the .deb's
# Depends, which the package tools cannot see for a library opened this way.
set(J36_RUNTIME_LIBRARIES
    "${J36_CURL_SONAME}=${CMAKE_CURRENT_LIST_DIR}/../engine/platform/desktop/curl_http.cpp"
    "${J36_MIXER_SONAME}=${CMAKE_CURRENT_LIST_DIR}/../engine/platform/desktop/mixer_audio.cpp"
    "${J36_TTF_SONAME}=${CMAKE_CURRENT_LIST_DIR}/../engine/platform/desktop/ttf_fonts.cpp"
    "${J36_HEIF_SONAME}=${CMAKE_CURRENT_LIST_DIR}/../engine/platform/desktop/picture_heic.cpp")

function(j36_runtime_libraries target)
  target_compile_definitions(${target} PRIVATE
    J36_CURL_SONAME="${J36_CURL_SONAME}" J36_MIXER_SONAME="${J36_MIXER_SONAME}"
    J36_TTF_SONAME="${J36_TTF_SONAME}" J36_HEIF_SONAME="${J36_HEIF_SONAME}")
  target_include_directories(${target} SYSTEM PRIVATE
    $<TARGET_PROPERTY:SDL2_mixer::SDL2_mixer,INTERFACE_INCLUDE_DIRECTORIES>
    $<TARGET_PROPERTY:SDL2_ttf::SDL2_ttf,INTERFACE_INCLUDE_DIRECTORIES>
    $<TARGET_PROPERTY:CURL::libcurl,INTERFACE_INCLUDE_DIRECTORIES>
    ${J36_HEIF_INCLUDE_DIRS})
  target_compile_options(${target} PRIVATE ${J36_HEIF_CFLAGS_OTHER})
  target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
endfunction()
