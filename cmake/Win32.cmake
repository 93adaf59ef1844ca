enable_language(RC)

# Programs built here run under Wine, in the build folder's own prefix.
set(VO4_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh ${VO4_WINEPREFIX})
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(generated ${CMAKE_BINARY_DIR}/generated)
configure_file(resources/version.h.in ${generated}/version.h @ONLY)

# The icon is drawn by our own script, so it can always be made again.
add_custom_command(
  OUTPUT ${generated}/VO4Launcher.ico
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/resources/draw_icon.py ${generated}/VO4Launcher.ico
  DEPENDS ${CMAKE_SOURCE_DIR}/resources/draw_icon.py
  COMMENT "Drawing the application icon")
configure_file(resources/VO4Launcher.manifest.in ${generated}/VO4Launcher.manifest @ONLY)
set_source_files_properties(resources/VO4Launcher.rc PROPERTIES
  OBJECT_DEPENDS "${generated}/VO4Launcher.ico;${generated}/VO4Launcher.manifest;${generated}/version.h")

# Our own Windows code: Unicode throughout, and only Windows' own DLLs at run
# time (the compiler's runtime is linked in). On the targets that want it,
# not the whole directory: GoogleTest keeps its own settings.
add_library(vo4_win32 INTERFACE)
target_compile_definitions(vo4_win32 INTERFACE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
target_link_options(vo4_win32 INTERFACE -static -static-libgcc -static-libstdc++)
target_link_libraries(vo4_runtime PUBLIC vo4_win32)

add_library(vo4_platform OBJECT src/platform/win32/Win32Platform.cpp)
target_link_libraries(vo4_platform PUBLIC vo4_runtime)

add_executable(VO4Launcher WIN32 src/platform/win32/Win32Main.cpp resources/VO4Launcher.rc)
target_include_directories(VO4Launcher PRIVATE ${generated})
target_link_libraries(VO4Launcher PRIVATE vo4_logic vo4_platform vo4_runtime)
target_link_options(VO4Launcher PRIVATE -municode -s -Wl,--gc-sections)
install(TARGETS VO4Launcher)
