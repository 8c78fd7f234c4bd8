# libFuzzer over the readers of outside data; CTest runs it for a bounded number of inputs.
add_executable(fuzz_readers tests/fuzz/readers_fuzz.cpp)
target_compile_options(fuzz_readers PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_readers PRIVATE -fsanitize=fuzzer)
target_link_libraries(fuzz_readers PRIVATE kirelo_portable)
add_test(NAME fuzz_readers COMMAND fuzz_readers -runs=1000000 -max_len=40000 -seed=1)
set_tests_properties(fuzz_readers PROPERTIES TIMEOUT 900)
