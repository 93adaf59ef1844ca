# The Windows services and the program, tested under Wine in the build
# folder's own prefix (see scripts/wine-run.sh).
add_executable(win32_standin_game WIN32 win32/StandInGame.cpp)
target_link_libraries(win32_standin_game PRIVATE vo4_warnings vo4_win32)
target_link_options(win32_standin_game PRIVATE -municode)

# Writes a shortcut through the shell, as an installer does.
add_executable(win32_make_shortcut win32/MakeShortcut.cpp)
target_link_libraries(win32_make_shortcut PRIVATE vo4_warnings vo4_win32 ole32 uuid)
target_link_options(win32_make_shortcut PRIVATE -municode)

add_library(vo4_win32_test_support OBJECT win32/WinTestSupport.cpp)
target_include_directories(vo4_win32_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
# shell32 for CommandLineToArgvW, version for the version resource.
target_link_libraries(vo4_win32_test_support PUBLIC vo4_warnings vo4_win32 gtest shell32 version)

set(win32_test_paths
  LAUNCHER="$<TARGET_FILE:VO4Launcher>" GAME_STANDIN="$<TARGET_FILE:win32_standin_game>"
  MAKE_SHORTCUT="$<TARGET_FILE:win32_make_shortcut>" CMAKE_CACHE="${CMAKE_BINARY_DIR}/CMakeCache.txt"
  WINE_WINDOWS_FOLDER="${VO4_WINE_WINDOWS_FOLDER}")

# With the check's versions part, which reads the same services.
add_executable(win32_platform_tests win32/Win32PlatformTests.cpp win32/Win32CheckVersionsTests.cpp)
target_include_directories(win32_platform_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(win32_platform_tests PRIVATE
  vo4_check vo4_logic vo4_platform vo4_runtime vo4_win32_test_support gtest_main)
target_compile_definitions(win32_platform_tests PRIVATE ${win32_test_paths})
add_dependencies(win32_platform_tests VO4Launcher win32_standin_game)

add_executable(win32_end_to_end_tests win32/Win32EndToEndTests.cpp win32/Win32CheckTests.cpp)
target_link_libraries(win32_end_to_end_tests PRIVATE vo4_win32_test_support gtest_main)
# The messages' texts, shared with the logic (only the text helpers: the
# program itself is run from the outside).
target_sources(win32_end_to_end_tests PRIVATE ${CMAKE_SOURCE_DIR}/src/Messages.cpp ${CMAKE_SOURCE_DIR}/src/platform/Text.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/Utf8.cpp ${CMAKE_SOURCE_DIR}/src/platform/RuntimeError.cpp)
target_include_directories(win32_end_to_end_tests PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(win32_end_to_end_tests PRIVATE ${win32_test_paths})
add_dependencies(win32_end_to_end_tests VO4Launcher win32_standin_game win32_make_shortcut)

# Each suite runs in a slot of its own (scripts/wine-run.sh: a copy of the
# booted prefix with its own display, registry and server), one test at a
# time within it, as they share its registry and read message boxes off its
# display; suites run side by side.
function(vo4_wine_suite target slot)
  cmake_parse_arguments(PARSE_ARGV 2 suite "" "FILTER" "PROPERTIES")
  set(filter)
  if(suite_FILTER)
    set(filter TEST_FILTER ${suite_FILTER})
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 ${filter}
    PROPERTIES ENVIRONMENT VO4_WINE_SLOT=${slot} RESOURCE_LOCK wine-${slot} ${suite_PROPERTIES})
endfunction()
vo4_wine_suite(win32_platform_tests platform)
# The two longest cases in a slot of their own, so that no suite holds the
# rest up.
set(long_end_to_end "Win32EndToEnd.WinesOwnProgramsScriptsAndInterpretersAreNeverTheGame:Win32EndToEnd.AFormThatMayReadTheLinkAgainGetsOnlySimpleTexts")
vo4_wine_suite(win32_end_to_end_tests end-to-end FILTER "Win32EndToEnd.*-${long_end_to_end}")
vo4_wine_suite(win32_end_to_end_tests end-to-end-long FILTER "${long_end_to_end}" PROPERTIES COST 20)
vo4_wine_suite(win32_end_to_end_tests check FILTER "-Win32EndToEnd.*")

# The file itself: what it imports, its kind and its size.
add_test(NAME VO4Launcher.exe_is_a_self_contained_gui_program
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-exe.sh $<TARGET_FILE:VO4Launcher>)

# The tests' prefixes keep Wine's menu builder off: nothing of theirs goes
# into the user's own menus (a fresh prefix of its own, and a home of its own).
add_test(NAME WineRun.TheMenuBuilderWritesNothingOutsideThePrefix
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/win32/menu-builder-off.sh ${VO4_SETUP})

# The installer, installed and uninstalled in the prefix.
add_executable(win32_installer_tests win32/Win32InstallerTests.cpp win32/Win32InstallerUnderStressTests.cpp
  win32/Win32InstallerCutOffTests.cpp)
target_link_libraries(win32_installer_tests PRIVATE vo4_win32_test_support gtest_main)
target_compile_definitions(win32_installer_tests PRIVATE
  SETUP="${VO4_SETUP}" NEWER_SETUP="${VO4_NEWER_SETUP}" CUT_SETUP="${VO4_CUT_SETUP}"
  NEWER_CUT_SETUP="${VO4_NEWER_CUT_SETUP}" GAME_STANDIN="$<TARGET_FILE:win32_standin_game>"
  LAUNCHER="$<TARGET_FILE:VO4Launcher>")
add_dependencies(win32_installer_tests installer newer_installer cut_installers win32_standin_game)
# A small drive for the full-disk cases, mounted where that is allowed, in
# the slot of the suite that has them.
add_test(NAME Win32Installer.SmallDriveUp
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/win32/small-drive.sh up ${VO4_WINEPREFIX} ${CMAKE_BINARY_DIR}/small-drive)
add_test(NAME Win32Installer.SmallDriveDown
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/win32/small-drive.sh down ${VO4_WINEPREFIX} ${CMAKE_BINARY_DIR}/small-drive)
set_tests_properties(Win32Installer.SmallDriveUp PROPERTIES FIXTURES_SETUP small_drive
  ENVIRONMENT VO4_WINE_SLOT=installer RESOURCE_LOCK wine-installer)
set_tests_properties(Win32Installer.SmallDriveDown PROPERTIES FIXTURES_CLEANUP small_drive
  ENVIRONMENT VO4_WINE_SLOT=installer RESOURCE_LOCK wine-installer)
# The cases on the small drive in its slot, with the longest others; the
# rest of each suite in slots of their own, side by side. The slots whose
# cases take longest in all start first (COST): on few cores, one started
# last would run on alone at the end.
set(on_small_drive "Win32Installer.*:Win32InstallerUnderStress.ADriveRootIsRefusedHoweverDWritesIt:Win32InstallerUnderStress.OnAFullDiskNothingIsLeftAndAnUpgradeLeavesTheEarlierInstall:Win32InstallerUnderStress.AJournalAFullDiskWillNotTakeLeavesNoFileAndKeepsTheOneBefore:Win32InstallerUnderStress.DIsTakenAsWrittenOrRefusedWithAMessage:Win32InstallerUnderStress.FoldersComeOutRightUnderParallelLoad")
vo4_wine_suite(win32_installer_tests installer FILTER "${on_small_drive}" PROPERTIES FIXTURES_REQUIRED small_drive
  COST 30)
vo4_wine_suite(win32_installer_tests stress FILTER "Win32InstallerUnderStress.*-${on_small_drive}" PROPERTIES COST 15)
set(cut_off_upgrades "Win32InstallerCutOff.AnUpgradeOrADowngradeCutAnywhereIsRepairedByTheNextRun:Win32InstallerCutOff.AnUninstallCutAnywhereIsFinishedByTheNextRunOfEither:Win32InstallerCutOff.AJournalNamesOnlyWhatARunProvesIsOurs:Win32InstallerCutOff.TheHandlerGivenBackIsTheOneHeldWhenWeTookItOver")
vo4_wine_suite(win32_installer_tests cut-off FILTER "Win32InstallerCutOff.*-${cut_off_upgrades}" PROPERTIES COST 25)
vo4_wine_suite(win32_installer_tests cut-off-upgrades FILTER "${cut_off_upgrades}" PROPERTIES COST 30)
# The power cut during an uninstall: Wine's server killed, so that the
# registry loses what it had not saved while the files stay. Driven from
# outside the prefix, in a slot of its own.
add_test(NAME Win32InstallerPowerCut.AnUninstallCutByThePowerIsFinishedByTheNextRunOfEither
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/win32/power-cut.py
    ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh ${VO4_WINEPREFIX} ${VO4_CUT_SETUP})
set_tests_properties(Win32InstallerPowerCut.AnUninstallCutByThePowerIsFinishedByTheNextRunOfEither PROPERTIES
  ENVIRONMENT VO4_WINE_SLOT=power-cut RESOURCE_LOCK wine-power-cut TIMEOUT 900 COST 20)
