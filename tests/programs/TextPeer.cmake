# The app in front of the text tools' tests and benchmarks (either may come first).
include(${CMAKE_CURRENT_LIST_DIR}/TestProgram.cmake)
pelmorant_test_program(pelmorant-textpeer TextPeer.cpp Qt6::Widgets)
