enable_language(RC)

# Programs built here run under Wine, in the build folder's own prefix.
set(VO4_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh ${VO4_WINEPREFIX})
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(generated ${CMAKE_BINARY_DIR}/generated)
configure_file(resources/version.h.in ${generated}/version.h @ONLY)
# What an install writes, for the installer and /check's repair alike.
include(${CMAKE_SOURCE_DIR}/packaging/windows/GenerateInstall.cmake)
vo4_generate_install(${generated})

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

add_library(vo4_platform OBJECT src/platform/win32/Win32Platform.cpp src/platform/win32/Win32Messages.cpp)
target_link_libraries(vo4_platform PUBLIC vo4_runtime)

# /check: once for the program and its tests.
add_library(vo4_check OBJECT src/platform/win32/Win32Check.cpp)
target_include_directories(vo4_check PUBLIC ${generated})
target_link_libraries(vo4_check PUBLIC vo4_platform vo4_runtime)

add_executable(VO4Launcher WIN32 src/platform/win32/Win32Main.cpp resources/VO4Launcher.rc)
# Each runs once a click or a check: small rather than fast (at -O3 the
# program was 311 KiB against its goal of 300).
set_source_files_properties(src/platform/win32/Win32Check.cpp src/platform/win32/Win32Platform.cpp
  src/platform/win32/Win32Messages.cpp PROPERTIES COMPILE_OPTIONS $<$<CONFIG:Release>:-Os>)
target_include_directories(VO4Launcher PRIVATE ${generated})
target_link_libraries(VO4Launcher PRIVATE vo4_check vo4_logic vo4_platform vo4_runtime shell32)
# No link time in the header: the same file from every build of a commit.
target_link_options(VO4Launcher PRIVATE -municode -s -Wl,--gc-sections -Wl,--no-insert-timestamp)
install(TARGETS VO4Launcher)

# A release signs the program before it goes into the installer, and the
# uninstaller and the installer as NSIS writes them (scripts/sign-exe.sh).
set(VO4_SIGN_SCRIPT "" CACHE FILEPATH "A program that signs a Windows executable in place; empty: no signatures")
set(nsis_sign)
if(VO4_SIGN_SCRIPT)
  add_custom_command(TARGET VO4Launcher POST_BUILD COMMAND ${VO4_SIGN_SCRIPT} $<TARGET_FILE:VO4Launcher>)
  set(nsis_sign -DSIGN=${VO4_SIGN_SCRIPT})
endif()

# The installer, built with every Windows build so that the tests try it.
find_program(MAKENSIS makensis REQUIRED)
set(nsis_script ${CMAKE_SOURCE_DIR}/packaging/windows/VO4Launcher.nsi)
set(nsis_parts ${nsis_script})
foreach(part FileIdentity Ownership Registry Folder Transaction Journal)
  list(APPEND nsis_parts ${CMAKE_SOURCE_DIR}/packaging/windows/${part}.nsh)
endforeach()
list(APPEND nsis_parts ${generated}/OurInstall.nsh)
set(VO4_SETUP ${CMAKE_BINARY_DIR}/VO4Launcher-${VO4_VERSION_TEXT}-setup.exe)
add_custom_command(
  OUTPUT ${VO4_SETUP}
  COMMAND ${MAKENSIS} -V2 -INPUTCHARSET UTF8 -DOUR_INSTALL=${generated}/OurInstall.nsh -DEXE=$<TARGET_FILE:VO4Launcher> -DICON=${generated}/VO4Launcher.ico
    -DOUTFILE=${VO4_SETUP} -DVERSION=${PROJECT_VERSION} -DVERSION_TEXT=${VO4_VERSION_TEXT} ${nsis_sign}
    ${nsis_script}
  DEPENDS VO4Launcher ${generated}/VO4Launcher.ico ${nsis_parts}
  COMMENT "Building the installer ${VO4_SETUP}"
  VERBATIM)
add_custom_target(installer ALL DEPENDS ${VO4_SETUP})
# For the tests only: the same installer as a newer version, to install
# the real one over.
set(VO4_NEWER_SETUP ${CMAKE_BINARY_DIR}/tests/VO4Launcher-9.99-setup.exe)
add_custom_command(
  OUTPUT ${VO4_NEWER_SETUP}
  COMMAND ${MAKENSIS} -V2 -INPUTCHARSET UTF8 -DOUR_INSTALL=${generated}/OurInstall.nsh -DEXE=$<TARGET_FILE:VO4Launcher> -DICON=${generated}/VO4Launcher.ico
    -DOUTFILE=${VO4_NEWER_SETUP} -DVERSION=9.99.0.0 -DVERSION_TEXT=9.99
    ${nsis_script}
  DEPENDS VO4Launcher ${generated}/VO4Launcher.ico ${nsis_parts}
  VERBATIM)
add_custom_target(newer_installer DEPENDS ${VO4_NEWER_SETUP})
# For the tests only: both, with the named steps at which a test cuts a run
# off (VO4_SETUP_CUT). The product is built without them.
set(VO4_CUT_SETUP ${CMAKE_BINARY_DIR}/tests/VO4Launcher-1.00-cut-setup.exe)
set(VO4_NEWER_CUT_SETUP ${CMAKE_BINARY_DIR}/tests/VO4Launcher-9.99-cut-setup.exe)
foreach(cut IN ITEMS "${VO4_CUT_SETUP}|${PROJECT_VERSION}|${VO4_VERSION_TEXT}" "${VO4_NEWER_CUT_SETUP}|9.99.0.0|9.99")
  string(REPLACE "|" ";" cut "${cut}")
  list(GET cut 0 out)
  list(GET cut 1 version)
  list(GET cut 2 version_text)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${MAKENSIS} -V2 -INPUTCHARSET UTF8 -DOUR_INSTALL=${generated}/OurInstall.nsh -DEXE=$<TARGET_FILE:VO4Launcher> -DICON=${generated}/VO4Launcher.ico
      -DOUTFILE=${out} -DVERSION=${version} -DVERSION_TEXT=${version_text} -DCUT_POINTS ${nsis_script}
    DEPENDS VO4Launcher ${generated}/VO4Launcher.ico ${nsis_parts}
    VERBATIM)
endforeach()
add_custom_target(cut_installers DEPENDS ${VO4_CUT_SETUP} ${VO4_NEWER_CUT_SETUP})
