# Stand-ins of the online services on 127.0.0.1 and the fixtures they serve (made here on
# the build host and compiled in, support/fixtures.h): for the tests and the benchmarks.
find_program(VOZELIM_SOX sox REQUIRED)
find_program(VOZELIM_LAME lame REQUIRED)
find_program(VOZELIM_OPENSSL openssl REQUIRED)
set(fixture_dir ${CMAKE_BINARY_DIR}/tests/fixtures)
file(MAKE_DIRECTORY ${fixture_dir})
set(stand_in_dir ${CMAKE_CURRENT_LIST_DIR})

# vozelim_mp3_fixture(<name> CHANNELS n SECONDS s TONES <sox synth arguments...>
#                     LAME <lame options...>)
function(vozelim_mp3_fixture name)
    cmake_parse_arguments(F "" "CHANNELS;SECONDS" "TONES;LAME" ${ARGN})
    add_custom_command(OUTPUT ${fixture_dir}/${name}.mp3
        COMMAND ${VOZELIM_SOX} -n -r 24000 -c ${F_CHANNELS} -b 16 ${fixture_dir}/${name}.wav
                synth ${F_SECONDS} ${F_TONES}
        COMMAND ${VOZELIM_LAME} --quiet ${F_LAME} ${fixture_dir}/${name}.wav
                ${fixture_dir}/${name}.mp3
        COMMENT "Making the test fixture ${name}.mp3"
        VERBATIM)
endfunction()

vozelim_mp3_fixture(edge_tone_mono CHANNELS 1 SECONDS 0.5 TONES sine 440
    LAME -t -b 48 --resample 24)
vozelim_mp3_fixture(edge_tone_stereo CHANNELS 2 SECONDS 0.5 TONES sine 440
    LAME -t -b 64 --resample 24)
vozelim_mp3_fixture(tone_mono CHANNELS 1 SECONDS 1 TONES sine 440 vol 0.5)
vozelim_mp3_fixture(tone_stereo CHANNELS 2 SECONDS 1 TONES sine 440 sine 660 vol 0.5)

add_custom_command(OUTPUT ${fixture_dir}/tls_key.pem ${fixture_dir}/tls_certificate.pem
    COMMAND ${VOZELIM_OPENSSL} req -x509 -newkey rsa:2048 -nodes -subj /CN=127.0.0.1
            -addext subjectAltName=IP:127.0.0.1 -days 3650
            -keyout ${fixture_dir}/tls_key.pem -out ${fixture_dir}/tls_certificate.pem
    COMMENT "Making the test TLS certificate"
    VERBATIM)

# vozelim_embed(<symbol> <input> <header> <namespace> <type>): the input file's bytes as the
# C++ source ${fixture_dir}/<symbol>.cpp, defining what the header declares.
function(vozelim_embed symbol input header namespace type)
    add_custom_command(OUTPUT ${fixture_dir}/${symbol}.cpp
        COMMAND ${CMAKE_COMMAND} -DNAME=${symbol} -DINPUT=${input}
                -DOUTPUT=${fixture_dir}/${symbol}.cpp -DHEADER=${header}
                -DNAMESPACE=${namespace} -DTYPE=${type}
                -P ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
        DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
        VERBATIM)
endfunction()

set(fixture_sources)
foreach(fixture edge_tone_mono.mp3 edge_tone_stereo.mp3 tone_mono.mp3 tone_stereo.mp3
                tls_key.pem tls_certificate.pem)
    string(REPLACE "." "_" symbol ${fixture})
    vozelim_embed(${symbol} ${fixture_dir}/${fixture} support/fixtures.h
        vozelim::test::fixtures Fixture)
    list(APPEND fixture_sources ${fixture_dir}/${symbol}.cpp)
endforeach()
add_library(vozelim_test_fixtures STATIC ${fixture_sources})
target_include_directories(vozelim_test_fixtures PUBLIC ${stand_in_dir}/..)

# Local HTTP(S) servers for the online workers.
add_library(vozelim_test_http STATIC ${stand_in_dir}/local_http_server.cpp
    ${stand_in_dir}/recorded_request.cpp ${stand_in_dir}/self_signed_tls.cpp
    ${stand_in_dir}/google_stand_in.cpp)
target_link_libraries(vozelim_test_http PUBLIC Qt6::Network vozelim_test_fixtures)
target_include_directories(vozelim_test_http PUBLIC ${stand_in_dir}/..)
