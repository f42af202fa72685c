#pragma once

#include <string>

#include "common/voice_info.h"

namespace vozelim {

// "{name} ({gender}) [{languages}]", leaving out the parts that are empty.
std::string _voice_label(const VoiceInfo& voice);

// Whether the name or the languages mark the voice as Brazilian Portuguese.
bool _is_pt_br_voice(const VoiceInfo& voice);

// The lower-cased name; voices are sorted by comparing these keys code point by code
// point (UTF-8 byte order), with no locale collation.
std::string name_sort_key(const std::string& name);

}  // namespace vozelim
