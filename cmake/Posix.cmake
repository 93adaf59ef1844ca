add_library(vo4_platform OBJECT src/platform/posix/PosixPlatform.cpp)
target_link_libraries(vo4_platform PUBLIC vo4_runtime)

add_executable(vo4launcher src/platform/posix/PosixMain.cpp)
target_link_libraries(vo4launcher PRIVATE vo4_logic vo4_platform vo4_runtime)
# As it ships: the C++ runtime linked in. Loading libstdc++ and libgcc_s at
# each start cost about a third more than starting the game itself.
target_link_options(vo4launcher PRIVATE $<$<CONFIG:Release>:-static-libstdc++ -static-libgcc -s -Wl,--gc-sections>)
install(TARGETS vo4launcher)

# The demo's game: prints the server it was asked to join.
add_executable(vo4-standin-game demo/StandInGame.cpp)
