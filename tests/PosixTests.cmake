# The POSIX services against real files and processes, and the program
# itself from the outside.
add_library(vo4_posix_test_support OBJECT posix/TestSupport.cpp)
target_include_directories(vo4_posix_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(vo4_posix_test_support PUBLIC vo4_warnings)
target_compile_definitions(vo4_posix_test_support PRIVATE
  MANAGER_WRITERS="${CMAKE_CURRENT_SOURCE_DIR}/posix/manager-writers.py")

# The game the tests start: records its arguments and signal state.
add_executable(posix_standin_game posix/StandInGame.cpp)
target_link_libraries(posix_standin_game PRIVATE vo4_warnings)

add_executable(posix_platform_tests posix/PosixPlatformTests.cpp posix/SpawnTests.cpp posix/WineRegistryTests.cpp
  posix/WinePrefixTests.cpp posix/ManagerFilesTests.cpp posix/ProgramFactsTests.cpp posix/PosixMessagesTests.cpp)
target_link_libraries(posix_platform_tests PRIVATE vo4_logic vo4_platform vo4_runtime vo4_posix_test_support GTest::gtest_main)
target_compile_definitions(posix_platform_tests PRIVATE
  GAME_STANDIN="$<TARGET_FILE:posix_standin_game>" WINE_WINDOWS_FOLDER="${VO4_WINE_WINDOWS_FOLDER}")
add_dependencies(posix_platform_tests posix_standin_game)
gtest_discover_tests(posix_platform_tests DISCOVERY_MODE PRE_TEST)

# The check's reading of the versions, over a version table of its own.
add_executable(posix_check_tests posix/CheckVersionsTests.cpp)
target_link_libraries(posix_check_tests PRIVATE
  vo4_check vo4_logic vo4_platform vo4_runtime vo4_posix_test_support GTest::gtest_main nlohmann_json::nlohmann_json)
target_compile_definitions(posix_check_tests PRIVATE GAME_STANDIN="$<TARGET_FILE:posix_standin_game>")
add_dependencies(posix_check_tests posix_standin_game)
gtest_discover_tests(posix_check_tests DISCOVERY_MODE PRE_TEST)

add_executable(end_to_end_tests posix/EndToEndTests.cpp posix/SettingsSourceTests.cpp posix/CheckTests.cpp
  posix/PrefixManagerTests.cpp posix/managers/LutrisTests.cpp
  posix/managers/BottlesTests.cpp posix/managers/HeroicTests.cpp posix/managers/SteamTests.cpp
  posix/managers/FaugusLauncherTests.cpp posix/managers/PlayOnLinuxTests.cpp)
# The messages' texts, which the tests share with the logic (only the text
# helpers: the program itself is run from the outside).
target_sources(end_to_end_tests PRIVATE ${CMAKE_SOURCE_DIR}/src/Messages.cpp ${CMAKE_SOURCE_DIR}/src/platform/Text.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/Utf8.cpp ${CMAKE_SOURCE_DIR}/src/platform/RuntimeError.cpp)
target_include_directories(end_to_end_tests PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(end_to_end_tests PRIVATE vo4_posix_test_support GTest::gtest_main nlohmann_json::nlohmann_json)
target_compile_definitions(end_to_end_tests PRIVATE
  LAUNCHER="$<TARGET_FILE:vo4launcher>" GAME_STANDIN="$<TARGET_FILE:posix_standin_game>"
  SOURCE_DIR="${CMAKE_SOURCE_DIR}" WINE_WINDOWS_FOLDER="${VO4_WINE_WINDOWS_FOLDER}")
add_dependencies(end_to_end_tests vo4launcher posix_standin_game)
# The longest tests (each a program run from the outside, many times) start
# first: on few cores, one started last would run on alone at the end.
gtest_discover_tests(end_to_end_tests DISCOVERY_MODE PRE_TEST PROPERTIES COST 10)

# A test that runs a script against real programs, or, where one of them is
# missing, says so and is skipped:
#   vo4_script_test(NAME WHAT REQUIRES <found variables>... COMMAND <command>...)
function(vo4_script_test name what)
  cmake_parse_arguments(PARSE_ARGV 2 test "" "" "REQUIRES;COMMAND")
  set(found TRUE)
  foreach(variable IN LISTS test_REQUIRES)
    if(NOT ${variable})
      set(found FALSE)
    endif()
  endforeach()
  if(found)
    add_test(NAME ${name} COMMAND ${test_COMMAND})
    set_tests_properties(${name} PROPERTIES TIMEOUT 300)
  else()
    add_test(NAME ${name}
      COMMAND sh -c "echo 'SKIPPED: needs ${what} (scripts/install-deps.sh all installs them)'; exit 77")
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
  endif()
endfunction()

# The prefix route against a real Wine prefix: the settings written by a
# Windows program of ours with RegSetValueExW, a Windows stand-in for the
# game, both cross-built here; skipped, saying so, where mingw-w64 or Wine
# is missing.
find_program(VO4_MINGW_CXX NAMES i686-w64-mingw32-g++-posix i686-w64-mingw32-g++)
find_program(VO4_WINE wine)
if(VO4_MINGW_CXX AND VO4_WINE)
  set(wine_pieces ${CMAKE_CURRENT_BINARY_DIR}/wine-pieces)
  file(MAKE_DIRECTORY ${wine_pieces})
  add_custom_command(OUTPUT ${wine_pieces}/standin-game.exe
    COMMAND ${VO4_MINGW_CXX} -O2 -std=c++20 -static -municode -mwindows -o ${wine_pieces}/standin-game.exe
      ${CMAKE_CURRENT_SOURCE_DIR}/win32/StandInGame.cpp
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/win32/StandInGame.cpp)
  add_custom_command(OUTPUT ${wine_pieces}/write-settings.exe
    COMMAND ${VO4_MINGW_CXX} -O2 -std=c++20 -static -municode -o ${wine_pieces}/write-settings.exe
      ${CMAKE_CURRENT_SOURCE_DIR}/win32/WriteSettings.cpp
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/win32/WriteSettings.cpp)
  add_custom_command(OUTPUT ${wine_pieces}/make-shortcut.exe
    COMMAND ${VO4_MINGW_CXX} -O2 -std=c++20 -static -municode -o ${wine_pieces}/make-shortcut.exe
      ${CMAKE_CURRENT_SOURCE_DIR}/win32/MakeShortcut.cpp -lole32 -luuid
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/win32/MakeShortcut.cpp)
  add_custom_target(posix_wine_pieces ALL DEPENDS ${wine_pieces}/standin-game.exe ${wine_pieces}/write-settings.exe
    ${wine_pieces}/make-shortcut.exe)
endif()
vo4_script_test(WinePrefix.ARealPrefixStartsTheWindowsGameWithTheLinksTexts "mingw-w64 and Wine"
  REQUIRES VO4_MINGW_CXX VO4_WINE COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/posix/real-prefix.sh $<TARGET_FILE:vo4launcher> ${CMAKE_CURRENT_BINARY_DIR}/wine-pieces
  ${CMAKE_BINARY_DIR}/wineprefix ${CMAKE_SOURCE_DIR})
# About sixty starts of Wine, one after another: some 90 s on a quiet
# machine, several times that on a busy one.
if(TEST WinePrefix.ARealPrefixStartsTheWindowsGameWithTheLinksTexts)
  set_tests_properties(WinePrefix.ARealPrefixStartsTheWindowsGameWithTheLinksTexts PROPERTIES TIMEOUT 900)
endif()

# The dialogs in the real zenity on a display of the test's own.
find_program(VO4_ZENITY zenity)
find_program(VO4_XVFB Xvfb)
find_program(VO4_XDOTOOL xdotool)
vo4_script_test(PosixMessageBox.TheRealZenityShowsEveryKindOfBox "zenity, Xvfb and xdotool"
  REQUIRES VO4_ZENITY VO4_XVFB VO4_XDOTOOL COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/posix/real-dialogs.sh $<TARGET_FILE:vo4launcher> ${CMAKE_SOURCE_DIR})

# The join page reads a link as the launcher does: its script under Node.js
# beside the program itself.
find_program(VO4_NODE NAMES node nodejs)
vo4_script_test(JoinPage.ReadsALinkAsTheLauncherDoes "Node.js" REQUIRES VO4_NODE
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/posix/join-grammar.py $<TARGET_FILE:vo4launcher>
    $<TARGET_FILE:posix_standin_game> ${CMAKE_SOURCE_DIR}/web/join.html)

# The scripts that run real programs many times, first of all (as the
# longest tests above).
foreach(long IN ITEMS WinePrefix.ARealPrefixStartsTheWindowsGameWithTheLinksTexts
    JoinPage.ReadsALinkAsTheLauncherDoes PosixMessageBox.TheRealZenityShowsEveryKindOfBox)
  if(TEST ${long})
    set_tests_properties(${long} PROPERTIES COST 20)
  endif()
endforeach()

# The test command's stages: a failed one lets the later ones run, and the
# end names each that failed.
add_test(NAME TestCommand.EveryStageRunsAndTheFailedOnesAreNamed
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/posix/test-command-stages.sh ${CMAKE_SOURCE_DIR})
set_tests_properties(TestCommand.EveryStageRunsAndTheFailedOnesAreNamed PROPERTIES COST 20)
