#pragma once

#include <string>
#include <string_view>

namespace vozelim::local {

// eSpeak NG's Brazilian Portuguese voice reads a few words as no operator says them: the
// phonetic alphabet stressed as Portuguese words ("Charlie" as "xarelí", "Oscar" as "oscár"),
// "EchoLink" as "Éxu link", "DX" as a Roman numeral, Q codes and some acronyms guessed as
// words, a lone "é" as "é agudo", the letter E of a spelled name as the conjunction, and the
// joining "e" that ends a clip ("vinte e") as a stressed [ɛ]. Returns the text with those
// words respelt, some as eSpeak NG phoneme input ([[...]]); every other byte is kept as it
// is, except that a "[[" of the text is broken up ("[ [") so that it is never read as
// phonemes. Whole words only, matched without regard to case. The eSpeak engine applies it to
// every text it speaks; the online voices get the text as it was.
std::string respell_for_espeak(std::string_view text);

}  // namespace vozelim::local
