# Windows build: kirelo.exe, the stand-in engine ARU.DLL, Windows unit tests and
# end-to-end scenarios, all run under Wine.
enable_language(RC)
set(wine_tools ${CMAKE_SOURCE_DIR}/tools)

# The stand-in engine.
add_library(ARU SHARED
  standin/engine.cpp standin/display.cpp standin/journal.cpp standin/script.cpp standin/aru.def)
set_target_properties(ARU PROPERTIES PREFIX "" OUTPUT_NAME ARU SUFFIX ".DLL")
target_include_directories(ARU PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(ARU PRIVATE -Wall -Wextra)
target_link_libraries(ARU PRIVATE user32 gdi32)

# A variant without ARU_SetSearchPath, to show how the host reports a missing entry point.
file(STRINGS standin/aru.def aru_def_lines)
list(FILTER aru_def_lines EXCLUDE REGEX "ARU_SetSearchPath")
list(JOIN aru_def_lines "\n" aru_def_partial)
file(WRITE ${CMAKE_BINARY_DIR}/aru_partial.def "${aru_def_partial}\n")
add_library(ARU_partial SHARED
  standin/engine.cpp standin/display.cpp standin/journal.cpp standin/script.cpp ${CMAKE_BINARY_DIR}/aru_partial.def)
set_target_properties(ARU_partial PROPERTIES PREFIX "" SUFFIX ".DLL")
target_include_directories(ARU_partial PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(ARU_partial PRIVATE STANDIN_WITHOUT_SEARCH_PATH)
target_link_libraries(ARU_partial PRIVATE user32 gdi32)

# The randomized engine (make chaos): an ARU.DLL that does what the interface allows.
add_library(ARU_chaos SHARED tests/chaos/engine.cpp standin/aru.def)
set_target_properties(ARU_chaos PROPERTIES PREFIX "" SUFFIX ".DLL")
target_include_directories(ARU_chaos PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(ARU_chaos PRIVATE -Wall -Wextra)
target_link_libraries(ARU_chaos PRIVATE user32)

# The host, as a library for the program and the Windows unit tests.
add_library(kirelo_host STATIC
  app/colour_depth.cpp app/commands.cpp app/host_state.cpp app/main_window.cpp
  app/name_entry.cpp app/script_requests.cpp app/ui_text.cpp
  display/display.cpp display/window_frame.cpp
  engine/engine_api.cpp app/host_functions.cpp engine/values.cpp engine/wide_text.cpp
  movie/movie.cpp movie/movie_accommodations.cpp
  save/file_io.cpp save/save_folder.cpp save/settings.cpp save/slot_labels.cpp
  save/seed_clock.cpp save/slots.cpp save/spin_lock.cpp save/system_data.cpp)
target_link_libraries(kirelo_host PUBLIC kirelo_portable ARU
  user32 gdi32 shell32 ole32 oleaut32 strmiids imm32)

add_executable(kirelo WIN32 app/main.cpp res/kirelo.rc)
target_link_libraries(kirelo PRIVATE kirelo_host)
set_source_files_properties(res/kirelo.rc PROPERTIES
  OBJECT_DEPENDS "${CMAKE_SOURCE_DIR}/res/resource.h;${CMAKE_SOURCE_DIR}/res/game.ico;${CMAKE_SOURCE_DIR}/res/kirelo.manifest")

# The demo's movie, drawn at build time.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/bin/clip.avi
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/make_demo_clip.py ${CMAKE_BINARY_DIR}/bin/clip.avi
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/make_demo_clip.py ${CMAKE_SOURCE_DIR}/tools/avi.py)
add_custom_target(demo_clip ALL DEPENDS ${CMAKE_BINARY_DIR}/bin/clip.avi)

# The program with a fault to inject into its file replacements, for the crash scenarios.
add_executable(kirelo_faults WIN32 app/main.cpp tests/tools/fault_injection.cpp res/kirelo.rc)
target_link_libraries(kirelo_faults PRIVATE kirelo_host)

# Benchmarks (make bench): the save path against plain writes, and a bare program that
# only loads the engine library and opens a window with the menu, the start-up's baseline.
add_executable(bench tests/bench/bench.cpp tests/win/fake_engine.cpp res/kirelo.rc)
target_link_libraries(bench PRIVATE kirelo_host)
add_executable(bare WIN32 tests/bench/bare.cpp res/kirelo.rc)
target_include_directories(bare PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(bare PRIVATE ARU)
# The movie baseline: a bare DirectShow program that starts the same file.
add_executable(movie_bare tests/bench/movie_bare.cpp)
target_link_libraries(movie_bare PRIVATE ole32 strmiids)
# The program that writes the end of each start-up step (KIRELO_MARKS), for the parts.
add_executable(kirelo_timed WIN32 app/main.cpp tests/bench/startup_marks.cpp res/kirelo.rc)
target_link_libraries(kirelo_timed PRIVATE kirelo_host)

# A program that changes the display mode from a process of its own, for the scenarios.
add_executable(setdisplay tests/tools/setdisplay.cpp)

# The movie player reaches the engine through these two names, linked at load time.
find_program(MINGW_OBJDUMP i686-w64-mingw32-objdump REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(kirelo_imports_from_engine ARU.DLL ARU_ChangeDisplayStatus ARU_RegisterFunction)
add_test(NAME kirelo_imports_from_engine
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/tools/check_imports.py ${MINGW_OBJDUMP}
    $<TARGET_FILE:kirelo> ${kirelo_imports_from_engine})

# The player's download (make dist): this tree's kirelo.exe as it is, the guide, the
# licence and their sums in dist/kirelo-VERSION.zip; the same import check runs on the
# program inside the zip.
add_custom_target(dist
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/dist.py $<TARGET_FILE:kirelo> ${CMAKE_SOURCE_DIR}/dist
    ${MINGW_OBJDUMP} ${kirelo_imports_from_engine}
  VERBATIM)
add_dependencies(dist kirelo)
# The zip made under two clocks far apart: the same bytes, the commit's time in it.
add_test(NAME dist_same_at_any_time
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/tools/dist_time_test.py $<TARGET_FILE:kirelo>
    ${MINGW_OBJDUMP} ${kirelo_imports_from_engine})

# GoogleTest from the sources Debian's googletest package installs.
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

file(GLOB win_test_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/win/*.cpp)
add_executable(win_tests ${win_test_sources} res/kirelo.rc)
target_link_libraries(win_tests PRIVATE kirelo_host gtest_main)
# Clips beside win_tests, for its movie tests: three solid blue frames, thirty seconds
# of them, a minute of them with a silent sound track, and a fifth of a second of sound
# alone.
set(win_test_clips)
foreach(clip "blue.avi 32 32 3 ff0000" "long.avi 32 32 300 ff0000" "sounding.avi 32 32 600 ff0000 sound"
             "silence.wav 0.2")
  separate_arguments(clip)
  list(GET clip 0 name)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/bin/${name}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/avi.py ${CMAKE_BINARY_DIR}/bin/${clip}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/avi.py)
  list(APPEND win_test_clips ${CMAKE_BINARY_DIR}/bin/${name})
endforeach()
add_custom_target(win_test_clips DEPENDS ${win_test_clips})
add_dependencies(win_tests win_test_clips)

# The Wine tests run in two lanes: Debian 12's Wine 8 from this machine (the test names
# as they are) and Debian 13's Wine 10 from its root (names beginning with "wine10.").
# Each lane has its own prefix, server and display, so the lanes run side by side; within
# a lane the tests run one at a time, since they share the single-instance mutex and the
# prefix's documents folder.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
execute_process(COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/e2e/scenarios.py --list
  OUTPUT_VARIABLE scenario_names OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
file(GLOB scenario_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/cases/*.py)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/scenarios.py ${scenario_sources})
string(REPLACE "\n" ";" scenario_names "${scenario_names}")

# lane: 8 or 10; names: the prefix of its test names; work: where its tests leave files;
# chaos: the randomized engine's arguments in this lane.
function(kirelo_wine_lane lane names work chaos)
  set(lock wine${lane})
  set(env KIRELO_WINE=${lane})
  # One Wine server and display for the lane's whole run.
  add_test(NAME ${names}wine_session_start COMMAND ${wine_tools}/wine-session start)
  add_test(NAME ${names}wine_session_stop COMMAND ${wine_tools}/wine-session stop)
  set_tests_properties(${names}wine_session_start PROPERTIES FIXTURES_SETUP ${lock} TIMEOUT 600
    RESOURCE_LOCK ${lock} ENVIRONMENT "${env}")
  set_tests_properties(${names}wine_session_stop PROPERTIES FIXTURES_CLEANUP ${lock} RESOURCE_LOCK ${lock}
    ENVIRONMENT "${env}")
  set(lane_properties FIXTURES_REQUIRED ${lock} RESOURCE_LOCK ${lock})

  add_test(NAME ${names}win_unit_tests COMMAND win_tests)
  # A zone nine hours from UTC, so that slot labels show local time, not the stored time.
  set_tests_properties(${names}win_unit_tests PROPERTIES ${lane_properties} TIMEOUT 600
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin ENVIRONMENT "${env};TZ=Asia/Tokyo")

  # Sixty rounds of unattended play: nothing left open, every save file decodes (the
  # memory figures are printed, judged only by make soak's long run). Its own time-out
  # comes before CTest's, so a hang is reported with its threads' backtraces.
  add_test(NAME ${names}soak_short
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/soak.py $<TARGET_FILE_DIR:kirelo> ${work}/soak
      --rounds 60 --timeout 480)
  set_tests_properties(${names}soak_short PROPERTIES ${lane_properties} TIMEOUT 600 ENVIRONMENT "${env}")

  # The randomized engine for about half a minute in each lane (its seeds are printed,
  # for make chaos SEED=... to replay).
  add_test(NAME ${names}chaos
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/chaos/chaos.py $<TARGET_FILE_DIR:kirelo> ${work}/chaos
      ${chaos})
  set_tests_properties(${names}chaos PROPERTIES ${lane_properties} TIMEOUT 900 ENVIRONMENT "${env}")

  # End-to-end scenarios: a fresh program folder, the program under Wine, journal checked.
  foreach(name IN LISTS scenario_names)
    add_test(NAME ${names}e2e.${name}
      COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/e2e/scenarios.py
        --bin $<TARGET_FILE_DIR:kirelo> --work ${work}/e2e --case ${name})
    set_tests_properties(${names}e2e.${name} PROPERTIES ${lane_properties} TIMEOUT 300 SKIP_RETURN_CODE 77
      ENVIRONMENT "${env}")
  endforeach()
endfunction()

# Wine 10's commands see the file systems mounted in the project (the full disk's).
add_test(NAME wine10_exec_keeps_mounts COMMAND bash ${CMAKE_SOURCE_DIR}/tests/tools/wine10_exec_test.sh)
set_tests_properties(wine10_exec_keeps_mounts PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)

# Wine 8: a fixed seed, and the seeds that once found a fault; Wine 10: a fresh seed.
kirelo_wine_lane(8 "" ${CMAKE_BINARY_DIR}
  "--seed;27;--seconds;25;--seeds-file;${CMAKE_SOURCE_DIR}/tests/chaos/seeds.txt")
kirelo_wine_lane(10 "wine10." ${CMAKE_BINARY_DIR}/wine10 "--seconds;25")
