# A small program that tests and benchmarks start, made once from `source` with the sanitizers'
# suppressions and linked to the libraries that follow.
function(pelmorant_test_program target source)
  if(TARGET ${target})
    return()
  endif()
  add_executable(${target} ${PROJECT_SOURCE_DIR}/tests/programs/${source}
    ${PROJECT_SOURCE_DIR}/tests/support/SanitizerOptions.cpp)
  target_compile_definitions(${target} PRIVATE
    PELMORANT_LSAN_SUPPRESSIONS="${PROJECT_SOURCE_DIR}/tests/lsan.supp"
    PELMORANT_ASAN_SUPPRESSIONS="${PROJECT_SOURCE_DIR}/tests/asan.supp")
  target_link_libraries(${target} PRIVATE ${ARGN})
endfunction()
