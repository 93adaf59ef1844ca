# The POSIX services against real files and processes, and the program
# itself from the outside.
add_library(vo4_posix_test_support OBJECT posix/TestSupport.cpp)
target_include_directories(vo4_posix_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(vo4_posix_test_support PUBLIC vo4_warnings)

# The game the tests start: records its arguments and signal state.
add_executable(posix_standin_game posix/StandInGame.cpp)
target_link_libraries(posix_standin_game PRIVATE vo4_warnings)

add_executable(posix_platform_tests posix/PosixPlatformTests.cpp posix/WineRegistryTests.cpp)
target_link_libraries(posix_platform_tests PRIVATE vo4_platform vo4_runtime vo4_posix_test_support GTest::gtest_main)
target_compile_definitions(posix_platform_tests PRIVATE
  GAME_STANDIN=L"$<TARGET_FILE:posix_standin_game>" GAME_STANDIN_UTF8="$<TARGET_FILE:posix_standin_game>")
add_dependencies(posix_platform_tests posix_standin_game)
gtest_discover_tests(posix_platform_tests DISCOVERY_MODE PRE_TEST)

add_executable(end_to_end_tests posix/EndToEndTests.cpp)
target_link_libraries(end_to_end_tests PRIVATE vo4_posix_test_support GTest::gtest_main)
target_compile_definitions(end_to_end_tests PRIVATE
  LAUNCHER="$<TARGET_FILE:vo4launcher>" GAME_STANDIN="$<TARGET_FILE:posix_standin_game>"
  SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(end_to_end_tests vo4launcher posix_standin_game)
gtest_discover_tests(end_to_end_tests DISCOVERY_MODE PRE_TEST)
