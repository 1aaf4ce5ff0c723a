# The stand-in for the language-model server, for the tests and the benchmarks (either may come first).
if(NOT TARGET pelmorant-fake-llama-server)
  add_executable(pelmorant-fake-llama-server ${PROJECT_SOURCE_DIR}/tests/programs/FakeLlamaServer.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/SanitizerOptions.cpp)
  target_compile_definitions(pelmorant-fake-llama-server PRIVATE
    PELMORANT_LSAN_SUPPRESSIONS="${PROJECT_SOURCE_DIR}/tests/lsan.supp"
    PELMORANT_ASAN_SUPPRESSIONS="${PROJECT_SOURCE_DIR}/tests/asan.supp")
  target_link_libraries(pelmorant-fake-llama-server PRIVATE PkgConfig::HTTPLIB nlohmann_json::nlohmann_json
    Threads::Threads)
endif()
