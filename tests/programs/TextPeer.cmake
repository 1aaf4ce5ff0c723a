# The app in front of the text tools' tests and benchmarks (either may come first).
if(NOT TARGET pelmorant-textpeer)
  add_executable(pelmorant-textpeer ${PROJECT_SOURCE_DIR}/tests/programs/TextPeer.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/SanitizerOptions.cpp)
  target_compile_definitions(pelmorant-textpeer PRIVATE
    PELMORANT_LSAN_SUPPRESSIONS="${PROJECT_SOURCE_DIR}/tests/lsan.supp"
    PELMORANT_ASAN_SUPPRESSIONS="${PROJECT_SOURCE_DIR}/tests/asan.supp")
  target_link_libraries(pelmorant-textpeer PRIVATE Qt6::Widgets)
endif()
