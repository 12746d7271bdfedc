# The engine's sources, by target. Every .cpp and .h is named here (./check fails
# on one nobody names): the engine's own build and the fuzz build both read this.

# Everything outside platform/: the same on every platform.
set(J36_ENGINE_SOURCES
  ads/ad_sdk.h
  ads/consent_sdk.cpp
  ads/consent_sdk.h
  ads/event_queue.h
  ads/scripted_ads.cpp
  ads/scripted_ads.h
  ads/sim_widgets.cpp
  ads/sim_widgets.h
  ads/simulated_ads.cpp
  ads/simulated_ads.h
  ads/simulated_consent.cpp
  ads/simulated_consent.h
  anim/tween.cpp
  anim/tween.h
  app/engine.cpp
  app/engine.h
  app/open_url.h
  audio/audio.h
  audio/haptics.cpp
  audio/haptics.h
  core/clock.h
  core/log.cpp
  core/log.h
  core/math.h
  core/rng.h
  core/url.cpp
  core/url.h
  fx/effects.cpp
  fx/effects.h
  input/input.cpp
  input/input.h
  net/asset_fetch.h
  net/http.h
  net/null_http.cpp
  physics/physics.cpp
  physics/physics.h
  render/display.h
  render/painter.cpp
  render/painter.h
  render/picture.cpp
  render/picture.h
  render/shapes.cpp
  render/shapes.h
  render/soft_raster.cpp
  render/soft_raster.h
  render/stb_codecs.cpp
  render/stb_codecs.h
  routine/routine.cpp
  routine/routine.h
  scene/canvas.cpp
  scene/canvas.h
  scene/component.h
  scene/node.cpp
  scene/node.h
  store/memory_store.h
  store/store.h
  ui/button.cpp
  ui/button.h
  ui/font_face.h
  ui/image.cpp
  ui/image.h
  ui/layout.cpp
  ui/layout.h
  ui/scroll_view.cpp
  ui/scroll_view.h
  ui/text.cpp
  ui/text.h
  ui/ui_router.cpp
  ui/ui_router.h
)

# The desktop platform: SDL, curl, SQLite.
set(J36_ENGINE_DESKTOP_SOURCES
  platform/desktop/curl_http.cpp
  platform/desktop/curl_http.h
  platform/desktop/mixer_audio.cpp
  platform/desktop/mixer_audio.h
  platform/desktop/open_url.cpp
  platform/desktop/renderer.cpp
  platform/desktop/renderer.h
  platform/desktop/sdl_haptics.cpp
  platform/desktop/sdl_haptics.h
  platform/desktop/sdl_input.cpp
  platform/desktop/sdl_input.h
  platform/desktop/sqlite_store.cpp
  platform/desktop/sqlite_store.h
  platform/desktop/ttf_fonts.cpp
)

# The web platform: Emscripten and the browser.
set(J36_ENGINE_WEB_SOURCES
  platform/web/asset_fetch.cpp
  platform/web/asset_fetch.h
  platform/web/canvas_display.cpp
  platform/web/canvas_display.h
  platform/web/open_url_web.cpp
  platform/web/stb_fonts.cpp
  platform/web/web_audio.cpp
  platform/web/web_audio.h
  platform/web/web_http.cpp
  platform/web/web_http.h
  platform/web/web_page.cpp
  platform/web/web_page.h
  platform/web/web_store.cpp
  platform/web/web_store.h
)

foreach(list J36_ENGINE_SOURCES J36_ENGINE_DESKTOP_SOURCES J36_ENGINE_WEB_SOURCES)
  list(TRANSFORM ${list} PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
endforeach()
