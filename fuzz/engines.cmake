# Targets for the online services' parsers: Google's answers and JSON writer, lenient
# Base64, the Edge frames, handshake heads, voice lists, HTTP dates and the text splitter.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core)

add_library(vozelim_fuzz_net STATIC
    ${VOZELIM_SRC}/common/text.cpp
    ${VOZELIM_SRC}/engines/google/base64.cpp
    ${VOZELIM_SRC}/engines/google/google_request.cpp
    ${VOZELIM_SRC}/engines/google/google_answer.cpp
    ${VOZELIM_SRC}/engines/edge/edge_protocol.cpp)
target_include_directories(vozelim_fuzz_net PUBLIC ${VOZELIM_SRC})
target_compile_options(vozelim_fuzz_net PRIVATE ${VOZELIM_FUZZ_LIBRARY_FLAGS})
target_link_libraries(vozelim_fuzz_net PUBLIC Qt6::Core vozelim_fuzz_audio)

foreach(target fuzz_google_answer fuzz_google_json_writer fuzz_base64 fuzz_edge_frames
               fuzz_handshake_head fuzz_edge_voices fuzz_http_date fuzz_split_text)
    vozelim_fuzz_target(${target} SOURCES ${target}.cpp LIBS vozelim_fuzz_net)
endforeach()
