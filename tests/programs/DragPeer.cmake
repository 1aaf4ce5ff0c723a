# The app that drags files in the drop tests.
include(${CMAKE_CURRENT_LIST_DIR}/TestProgram.cmake)
pelmorant_test_program(pelmorant-dragpeer DragPeer.cpp Qt6::Widgets)
