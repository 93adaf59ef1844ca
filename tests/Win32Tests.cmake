message(STATUS "Windows tests: to come")
