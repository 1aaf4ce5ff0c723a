# The app that takes drops in the drag tests.
include(${CMAKE_CURRENT_LIST_DIR}/TestProgram.cmake)
pelmorant_test_program(pelmorant-droppeer DropPeer.cpp Qt6::Widgets)
