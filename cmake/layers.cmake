# Build rules shared by every target of the project.

# The include root of one layer: a folder of the build holding nothing but a
# link named after the layer's folder. A target that puts it on its include
# path can write `#include "<layer>/..."` for that layer and no other, so
# `#include "game/..."` does not compile inside engine/ (the repository's top
# folder is on no layer's path).
#   j36_layer_include_root(<layer> <out-var>)
function(j36_layer_include_root layer out)
  set(root ${CMAKE_BINARY_DIR}/include/${layer})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${layer} ${root}/${layer} SYMBOLIC)
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# ASan + UBSan for our own targets (J36_SANITIZE, the asan preset). The engine
# carries it PUBLIC, so everything built on the engine (the game, the program,
# tests, tools) is compiled and linked with it; third-party code is not.
add_library(j36_sanitize INTERFACE)
if(J36_SANITIZE)
  target_compile_options(j36_sanitize INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                         -fno-sanitize-recover=undefined)
  target_link_options(j36_sanitize INTERFACE -fsanitize=address,undefined)
endif()
