# Native build: unit tests of the portable code.
find_package(GTest REQUIRED)
include(GoogleTest)

file(GLOB native_test_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/native/*.cpp)
add_executable(native_tests ${native_test_sources})
find_package(ZLIB REQUIRED)
target_link_libraries(native_tests PRIVATE kirelo_portable GTest::gtest_main ZLIB::ZLIB)
gtest_discover_tests(native_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)

# The soak's judgement and the randomized engine's checker on fixtures (once, in the
# plain tree).
if(NOT KIRELO_SANITIZE)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME soak_judgement COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/tools/soak_test.py)
  add_test(NAME chaos_checker COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/tools/chaos_check_test.py)
endif()
