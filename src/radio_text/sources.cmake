# The radio-text library's sources, as VOZELIM_RADIO_TEXT_SOURCES: shared by the program's
# build and the fuzz build.
set(VOZELIM_RADIO_TEXT_SOURCES
    spoken_numbers.cpp
    spoken_forms.cpp
    normalizer.cpp
)
list(TRANSFORM VOZELIM_RADIO_TEXT_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
