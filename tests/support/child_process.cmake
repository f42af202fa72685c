# Starts a program as a child process and collects what it leaves: for the command line's
# tests and benchmarks.
add_library(vozelim_child_process STATIC ${CMAKE_CURRENT_LIST_DIR}/child_process.cpp)
if(WIN32)
    target_sources(vozelim_child_process PRIVATE ${CMAKE_CURRENT_LIST_DIR}/child_process_win.cpp)
else()
    target_sources(vozelim_child_process PRIVATE ${CMAKE_CURRENT_LIST_DIR}/child_process_posix.cpp)
endif()
target_include_directories(vozelim_child_process PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
