add_library(vo4_platform OBJECT
  src/platform/posix/PosixPlatform.cpp src/platform/posix/SettingsFile.cpp src/platform/posix/SettingsSource.cpp
  src/platform/posix/WinePrefix.cpp src/platform/posix/WineRegistry.cpp src/platform/posix/Spawn.cpp
  src/platform/posix/Dialogs.cpp src/platform/posix/PrefixManagers.cpp src/platform/posix/ManagerFiles.cpp
  src/platform/posix/LibYaml.cpp
  src/platform/posix/ProgramFacts.cpp src/platform/posix/FileRead.cpp src/platform/posix/Environment.cpp
  # One file per prefix manager (reader, facts, recipe); PrefixManagers.cpp lists them.
  src/platform/posix/managers/ManagerKit.cpp src/platform/posix/managers/Wine.cpp
  src/platform/posix/managers/Proton.cpp src/platform/posix/managers/Lutris.cpp
  src/platform/posix/managers/Bottles.cpp src/platform/posix/managers/Heroic.cpp
  src/platform/posix/managers/Steam.cpp src/platform/posix/managers/FaugusLauncher.cpp
  src/platform/posix/managers/PlayOnLinux.cpp src/platform/posix/PosixMessages.cpp)
target_link_libraries(vo4_platform PUBLIC vo4_runtime)
# The prefix managers' YAML through the system's libyaml, loaded the first
# time a manager's YAML file is read, so that a link whose version is in
# settings.ini loads nothing more (the packages depend on it); linked in
# where the program is static. nlohmann/json (headers only) writes
# --check's JSON; the managers' JSON is read as it reads JSON.
find_path(VO4_LIBYAML_INCLUDE yaml.h REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
target_include_directories(vo4_platform SYSTEM PUBLIC ${VO4_LIBYAML_INCLUDE})
target_link_libraries(vo4_platform PRIVATE nlohmann_json::nlohmann_json)
target_link_libraries(vo4_platform PUBLIC ${CMAKE_DL_LIBS})
# A few small files read once a start, and the check's report: the JSON
# library's templates at -O3 would add a fifth to the program for nothing a
# player notices.
set_source_files_properties(src/platform/posix/ManagerFiles.cpp src/platform/posix/Check.cpp
  src/platform/posix/PosixMessages.cpp PROPERTIES COMPILE_OPTIONS $<$<CONFIG:Release>:-Os>)

# The check, which --check runs instead of the logic (and which asks the
# logic too): once for the program and its tests.
add_library(vo4_check OBJECT src/platform/posix/Check.cpp)
target_link_libraries(vo4_check PUBLIC vo4_platform vo4_runtime PRIVATE nlohmann_json::nlohmann_json)

# The entry point.
add_library(vo4_main OBJECT src/platform/posix/PosixMain.cpp)
target_compile_definitions(vo4_main PRIVATE VO4_VERSION_TEXT="${VO4_VERSION_TEXT}")
target_link_libraries(vo4_main PUBLIC vo4_runtime)
# A program as it ships, in a Release build: stripped, unused sections
# dropped, relocations read-only and bound at start, no compiler banner.
function(vo4_as_shipped target)
  target_link_options(${target} PRIVATE $<$<CONFIG:Release>:-s -Wl,--gc-sections -Wl,-z,relro,-z,now>)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND $<$<CONFIG:Release>:${CMAKE_OBJCOPY}> $<$<CONFIG:Release>:--remove-section=.comment>
      $<$<CONFIG:Release>:$<TARGET_FILE:${target}>>
    COMMAND_EXPAND_LISTS)
endfunction()

add_executable(vo4launcher)
target_link_libraries(vo4launcher PRIVATE vo4_main vo4_check vo4_logic vo4_platform vo4_runtime)
# The C++ runtime linked in, the C library not, so that its security updates
# reach the program. Loading libstdc++ and libgcc_s at each start cost about
# a third more than starting the game itself.
target_link_options(vo4launcher PRIVATE $<$<CONFIG:Release>:-static-libstdc++ -static-libgcc>)
vo4_as_shipped(vo4launcher)
# Debian's hardening for all of our own code (everything builds on
# vo4_runtime).
target_compile_definitions(vo4_runtime PUBLIC $<$<CONFIG:Release>:_FORTIFY_SOURCE=2>)
target_compile_options(vo4_runtime PUBLIC $<$<CONFIG:Release>:-fstack-protector-strong>)
# One thread only: its function-local statics need no lock, and the lock's
# futex call would be one more symbol bound at every start.
target_compile_options(vo4_runtime PUBLIC $<$<CONFIG:Release>:-fno-threadsafe-statics>)

# The demo's game: prints the server it was asked to join. Built only when
# the demo asks for it, never into a release.
add_executable(vo4-standin-game EXCLUDE_FROM_ALL demo/StandInGame.cpp)

# What a desktop needs to open vo4:// links with it: the desktop file, the
# icon drawn by the same script as the Windows one, the manual page.
include(GNUInstallDirs)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(generated ${CMAKE_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${generated})
set(icon_sizes 16 24 32 48 256)
set(icon_files)
foreach(size IN LISTS icon_sizes)
  list(APPEND icon_files ${generated}/icons/${size}.png)
endforeach()
add_custom_command(
  OUTPUT ${icon_files}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/resources/draw_icon.py --png ${generated}/icons
  DEPENDS ${CMAKE_SOURCE_DIR}/resources/draw_icon.py
  COMMENT "Drawing the desktop icons")
# The one place that says where players download the releases: the manual
# page and the join page get it here (scripts/release.sh passes its
# VO4_RELEASE_PAGE on); the package's tests hold the README to it.
set(VO4_RELEASE_PAGE "https://vo4launcher.invalid/releases/" CACHE STRING
  "The project's release page, where players download the release files")
configure_file(packaging/linux/vo4launcher.1 ${generated}/vo4launcher.1 @ONLY)
configure_file(web/join.html ${generated}/join.html @ONLY)
# gzip -n: no name or time stamp inside, so the files are the same each time.
foreach(doc IN ITEMS ${generated}/vo4launcher.1 ${CMAKE_SOURCE_DIR}/packaging/debian/changelog)
  get_filename_component(name ${doc} NAME)
  add_custom_command(
    OUTPUT ${generated}/${name}.gz
    COMMAND sh -c "gzip -9nc \"$0\" >\"$1\"" ${doc} ${generated}/${name}.gz
    DEPENDS ${doc}
    VERBATIM)
endforeach()
add_custom_target(vo4_desktop_files ALL DEPENDS ${icon_files} ${generated}/vo4launcher.1.gz ${generated}/changelog.gz)

install(TARGETS vo4launcher)
install(FILES packaging/linux/vo4launcher.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size IN LISTS icon_sizes)
  install(FILES ${generated}/icons/${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME vo4launcher.png)
endforeach()
install(FILES ${generated}/vo4launcher.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES packaging/debian/copyright ${generated}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vo4launcher)
# Installed straight onto a system (no DESTDIR), the desktop's caches are
# brought up to date, as meson's gnome.post_install does, so that links open
# at once; each tool is skipped quietly when missing. A package leaves this
# to its triggers.
install(CODE [[
  if("$ENV{DESTDIR}" STREQUAL "")
    find_program(vo4_update_desktop_database update-desktop-database)
    if(vo4_update_desktop_database)
      message(STATUS "Updating ${CMAKE_INSTALL_PREFIX}/share/applications/mimeinfo.cache")
      execute_process(COMMAND ${vo4_update_desktop_database} -q "${CMAKE_INSTALL_PREFIX}/share/applications")
    endif()
    find_program(vo4_update_icon_cache gtk-update-icon-cache)
    if(vo4_update_icon_cache)
      execute_process(COMMAND ${vo4_update_icon_cache} -q -t -f "${CMAKE_INSTALL_PREFIX}/share/icons/hicolor"
        OUTPUT_QUIET ERROR_QUIET)
    endif()
  endif()
]])

if(VO4_PACKAGE)
  # A release file made by scripts/<script> from what the rules above
  # install: vo4_release_file(TARGET OUTPUT SCRIPT [INPUTS...]).
  function(vo4_release_file target output script)
    add_custom_command(
      OUTPUT ${output}
      COMMAND ${CMAKE_SOURCE_DIR}/scripts/${script} ${CMAKE_BINARY_DIR} ${VO4_VERSION_TEXT} ${output}
      DEPENDS vo4launcher vo4_desktop_files ${CMAKE_SOURCE_DIR}/scripts/${script}
        ${CMAKE_SOURCE_DIR}/scripts/release-staging.sh
        ${CMAKE_SOURCE_DIR}/packaging/linux/vo4launcher.desktop ${ARGN}
      COMMENT "Making ${output}")
    add_custom_target(${target} ALL DEPENDS ${output})
  endfunction()
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE deb_arch OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(VO4_DEB ${CMAKE_BINARY_DIR}/vo4launcher_${VO4_VERSION_TEXT}_${deb_arch}.deb)
  vo4_release_file(deb ${VO4_DEB} build-deb.sh ${CMAKE_SOURCE_DIR}/packaging/debian/control.in)
  # The portable archive's program, for any distribution: linked statically,
  # so that it runs on any x86-64 Linux whatever C library it has, with
  # libyaml linked in. The package's program's objects but for LibYaml.cpp,
  # built once more.
  find_library(VO4_LIBYAML_STATIC NAMES libyaml.a REQUIRED)
  add_library(vo4_libyaml_linked OBJECT src/platform/posix/LibYaml.cpp)
  target_compile_definitions(vo4_libyaml_linked PRIVATE VO4_LIBYAML_LINKED)
  target_link_libraries(vo4_libyaml_linked PRIVATE vo4_runtime)
  target_include_directories(vo4_libyaml_linked SYSTEM PRIVATE ${VO4_LIBYAML_INCLUDE})
  add_executable(vo4launcher_static $<TARGET_OBJECTS:vo4_main> $<TARGET_OBJECTS:vo4_check>
    $<TARGET_OBJECTS:vo4_logic> "$<FILTER:$<TARGET_OBJECTS:vo4_platform>,EXCLUDE,/LibYaml\\.cpp\\.o$>"
    $<TARGET_OBJECTS:vo4_libyaml_linked> $<TARGET_OBJECTS:vo4_runtime>)
  set_target_properties(vo4launcher_static PROPERTIES LINKER_LANGUAGE CXX OUTPUT_NAME vo4launcher
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/static)
  target_link_libraries(vo4launcher_static PRIVATE ${VO4_LIBYAML_STATIC})
  # Position-independent as the package's program is, so that it is loaded
  # at a random address too.
  target_link_options(vo4launcher_static PRIVATE -static-pie)
  vo4_as_shipped(vo4launcher_static)
  set(VO4_ARCHIVE ${CMAKE_BINARY_DIR}/vo4launcher-${VO4_VERSION_TEXT}-linux-x86_64.tar.gz)
  vo4_release_file(archive ${VO4_ARCHIVE} build-archive.sh ${CMAKE_SOURCE_DIR}/packaging/linux/install.sh
    vo4launcher_static)
  # The RPM package for Fedora, openSUSE and their kin, where rpmbuild is
  # there (Debian's rpm package brings it).
  find_program(VO4_RPMBUILD rpmbuild)
  if(VO4_RPMBUILD)
    set(VO4_RPM ${CMAKE_BINARY_DIR}/vo4launcher-${VO4_VERSION_TEXT}-1.x86_64.rpm)
    vo4_release_file(rpm ${VO4_RPM} build-rpm.sh ${CMAKE_SOURCE_DIR}/packaging/rpm/vo4launcher.rpmspec)
  endif()
  add_subdirectory(tests/package)
endif()
