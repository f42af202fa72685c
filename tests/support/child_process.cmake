# Starts a program as a child process and collects what it leaves: for the command line's
# tests and benchmarks.
add_library(vozelim_child_process STATIC ${CMAKE_CURRENT_LIST_DIR}/child_process.cpp)
if(WIN32)
    target_sources(vozelim_child_process PRIVATE ${CMAKE_CURRENT_LIST_DIR}/child_process_win.cpp)
else()
    target_sources(vozelim_child_process PRIVATE ${CMAKE_CURRENT_LIST_DIR}/child_process_posix.cpp)
    # Cross-built programs are started through the emulator that runs the tests.
    if(CMAKE_CROSSCOMPILING_EMULATOR)
        list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 emulator)
        target_compile_definitions(vozelim_child_process PRIVATE
                                   VOZELIM_TEST_EMULATOR="${emulator}")
    endif()
endif()
target_include_directories(vozelim_child_process PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
