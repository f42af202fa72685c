# The audio library's sources for this platform, as VOZELIM_AUDIO_SOURCES: shared by the
# program's build and the fuzz build.
set(VOZELIM_AUDIO_SOURCES
    file_io.cpp
    staged_file.cpp
    wav_header.cpp
    wav_io.cpp
    wav_reader.cpp
    wav_convert.cpp
    linear_resampler.cpp
    converted_wav.cpp
    band_limited_resampler.cpp
    radio_filter.cpp
    read_ahead.cpp
    clip_edits.cpp
    mp3_decoder.cpp
)
if(WIN32)
    list(APPEND VOZELIM_AUDIO_SOURCES file_io_win.cpp)
else()
    list(APPEND VOZELIM_AUDIO_SOURCES file_io_posix.cpp)
endif()
# The 16-bit resampling loop uses SSE2, which every x86-64 processor has.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    list(APPEND VOZELIM_AUDIO_SOURCES pcm16_interpolator_sse2.cpp)
else()
    list(APPEND VOZELIM_AUDIO_SOURCES pcm16_interpolator_generic.cpp)
endif()
list(TRANSFORM VOZELIM_AUDIO_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
