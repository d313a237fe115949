# The phone build: the game as one shared library, loaded by the activity in packaging/android.
# Gradle runs this through the NDK's toolchain (ANDROID is set); nothing here runs on the desktop.
# The libraries Debian provides on the desktop are built from their source releases, which
# SQ_ANDROID_DEPS points at (one folder each, as docs/android.md lists).

set(SQ_ANDROID_DEPS "${CMAKE_SOURCE_DIR}/build/android/deps" CACHE PATH "Source releases of the phone build's libraries")
foreach(dep SDL2 SDL2_mixer sqlite spdlog fmt json glm stb libepoxy)
  if(NOT EXISTS "${SQ_ANDROID_DEPS}/${dep}")
    message(FATAL_ERROR "The phone build needs the ${dep} source release in ${SQ_ANDROID_DEPS}/${dep} (see docs/android.md)")
  endif()
endforeach()

set(SDL_SHARED ON CACHE BOOL "" FORCE)
add_subdirectory("${SQ_ANDROID_DEPS}/SDL2" sdl2 EXCLUDE_FROM_ALL)
set(SDL2MIXER_VENDORED ON CACHE BOOL "" FORCE)
add_subdirectory("${SQ_ANDROID_DEPS}/SDL2_mixer" sdl2_mixer EXCLUDE_FROM_ALL)
set(FMT_INSTALL OFF CACHE BOOL "" FORCE)
add_subdirectory("${SQ_ANDROID_DEPS}/fmt" fmt EXCLUDE_FROM_ALL)
set(SPDLOG_FMT_EXTERNAL ON CACHE BOOL "" FORCE)
add_subdirectory("${SQ_ANDROID_DEPS}/spdlog" spdlog EXCLUDE_FROM_ALL)
add_subdirectory("${SQ_ANDROID_DEPS}/json" json EXCLUDE_FROM_ALL)
add_subdirectory("${SQ_ANDROID_DEPS}/glm" glm EXCLUDE_FROM_ALL)
add_library(sq_sqlite STATIC "${SQ_ANDROID_DEPS}/sqlite/sqlite3.c")
target_include_directories(sq_sqlite PUBLIC "${SQ_ANDROID_DEPS}/sqlite")
# libepoxy builds with meson; the release's prebuilt static library for the ABI is expected beside it.
add_library(sq_epoxy STATIC IMPORTED)
set_target_properties(sq_epoxy PROPERTIES
  IMPORTED_LOCATION "${SQ_ANDROID_DEPS}/libepoxy/${ANDROID_ABI}/libepoxy.a"
  INTERFACE_INCLUDE_DIRECTORIES "${SQ_ANDROID_DEPS}/libepoxy/include")

file(GLOB_RECURSE SQ_PLATFORM_SOURCES CONFIGURE_DEPENDS platform/*.cpp)
# No HTTP client on the phone build yet: the country lookup stays off (the test advert settings).
list(FILTER SQ_PLATFORM_SOURCES EXCLUDE REGEX "/platform/net/(CurlHttpClient|CurlImports).cpp$")
# The desktop opens SDL, SDL_mixer and libepoxy on first use through forwarders; the phone links them.
list(FILTER SQ_PLATFORM_SOURCES EXCLUDE REGEX "/platform/(window/SdlImports|audio/MixerImports|render/gl/EpoxyImports).cpp$")
file(GLOB_RECURSE SQ_GAME_SOURCES CONFIGURE_DEPENDS
  core/*.cpp level/*.cpp run/*.cpp player/*.cpp elements/*.cpp profile/*.cpp screens/*.cpp services/*.cpp)
file(GLOB SQ_APP_SOURCES CONFIGURE_DEPENDS app/*.cpp)

add_library(squishlane SHARED ${SQ_PLATFORM_SOURCES} ${SQ_GAME_SOURCES} ${SQ_APP_SOURCES})
target_include_directories(squishlane PRIVATE ${CMAKE_SOURCE_DIR} "${SQ_ANDROID_DEPS}/stb")
include(cmake/Shaders.cmake)
sq_embed_shaders(squishlane)
# The assets are copied out of the APK by the activity, which says where through SQ_ASSETS_DIR.
target_compile_definitions(squishlane PRIVATE SQ_ANDROID SQ_GLES SQ_VERSION="${PROJECT_VERSION}"
                                              $<$<NOT:$<CONFIG:Release,MinSizeRel>>:SQ_CHECKED>)
# SDL's activity starts the game by calling SDL_main in the library.
set_source_files_properties(app/main.cpp PROPERTIES COMPILE_DEFINITIONS "main=SDL_main")
target_link_libraries(squishlane PRIVATE
  SDL2::SDL2 SDL2_mixer::SDL2_mixer glm::glm nlohmann_json::nlohmann_json spdlog::spdlog fmt::fmt
  sq_sqlite sq_epoxy GLESv3 EGL android log)
