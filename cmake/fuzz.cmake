# libFuzzer over the readers of outside data. CTest writes the seed inputs, fuzzes for
# a bounded time and replays every regression input; `make fuzz` runs long.
add_library(fuzz_readers_lib STATIC tests/fuzz/readers.cpp)
target_link_libraries(fuzz_readers_lib PUBLIC kirelo_portable)

add_executable(fuzz_readers tests/fuzz/readers_fuzz.cpp)
target_compile_options(fuzz_readers PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_readers PRIVATE -fsanitize=fuzzer)
target_link_libraries(fuzz_readers PRIVATE fuzz_readers_lib)

add_executable(fuzz_seeds tests/fuzz/fuzz_seeds.cpp)
target_link_libraries(fuzz_seeds PRIVATE fuzz_readers_lib)

set(seeds ${CMAKE_BINARY_DIR}/seeds)
set(corpus ${CMAKE_BINARY_DIR}/corpus)
add_test(NAME fuzz_seeds COMMAND ${CMAKE_COMMAND} -E make_directory ${seeds} ${corpus})
add_test(NAME fuzz_seeds_write COMMAND fuzz_seeds ${seeds})
set_tests_properties(fuzz_seeds PROPERTIES FIXTURES_SETUP fuzz_inputs)
set_tests_properties(fuzz_seeds_write PROPERTIES FIXTURES_SETUP fuzz_inputs DEPENDS fuzz_seeds)
# Bounded by time, not by a count, so CI's share stays under a minute.
add_test(NAME fuzz_readers COMMAND fuzz_readers -max_total_time=45 -max_len=40000 -seed=1 -print_final_stats=1
  ${corpus} ${seeds})
add_test(NAME fuzz_regressions COMMAND fuzz_readers -runs=0 ${CMAKE_SOURCE_DIR}/tests/fuzz/regressions)
set_tests_properties(fuzz_readers fuzz_regressions PROPERTIES FIXTURES_REQUIRED fuzz_inputs TIMEOUT 900)
