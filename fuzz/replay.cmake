# SPDX-License-Identifier: MIT
# Replays each fuzz target's corpus and the saved crashes in tests/data/bad
# as ordinary tests, without libFuzzer.
include(${PROJECT_SOURCE_DIR}/fuzz/targets.cmake)
set(fuzz_dir ${PROJECT_SOURCE_DIR}/fuzz)
set(bad_dir ${PROJECT_SOURCE_DIR}/tests/data/bad)
foreach(target IN LISTS glyphquilt_fuzz_targets)
  add_executable(replay_${target} ${fuzz_dir}/${target}_fuzzer.cpp ${fuzz_dir}/FuzzTarget.cpp
                                  ${fuzz_dir}/ReplayMain.cpp)
  target_include_directories(replay_${target} PRIVATE ${fuzz_dir})
  target_link_libraries(replay_${target} PRIVATE glyphquilt_sources)
  set(folders ${fuzz_dir}/corpus/${target})
  if(EXISTS ${bad_dir})
    list(APPEND folders ${bad_dir})
  endif()
  add_test(NAME fuzz_replay_${target} COMMAND replay_${target} ${folders})
endforeach()
