// What eSpeak NG makes of every clip text of the SVXLink voice, as the local engine gives it
// (respelt): its own phoneme transcription, read for the faults an operator hears at once.
#include <espeak-ng/espeak_ng.h>

#include <gmock/gmock.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engines/local/espeak_respelling.h"
#include "radio_text/radio_text.h"

namespace vozelim::local {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class Transcriber {
  public:
    Transcriber() {
        espeak_ng_InitializePath(nullptr);
        espeak_ng_ERROR_CONTEXT context = nullptr;
        _ready = espeak_ng_Initialize(&context) == ENS_OK &&
                 espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr) == ENS_OK &&
                 espeak_ng_SetVoiceByName("pt-br") == ENS_OK;
        espeak_ng_ClearErrorContext(&context);
    }

    bool ready() const { return _ready; }

    // eSpeak NG's phonemes for TEXT, clauses joined by spaces; phoneme input ([[...]]) is
    // taken as it is, as the synthesiser takes it.
    std::string operator()(const std::string& text) const {
        std::string out;
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t open = text.find("[[", at);
            add(out, plain(text.substr(at, open - at)));
            if (open == std::string::npos)
                break;
            const std::size_t close = text.find("]]", open);
            add(out, text.substr(open + 2, close - open - 2));
            at = close == std::string::npos ? text.size() : close + 2;
        }
        return out;
    }

  private:
    static void add(std::string& out, const std::string& piece) {
        if (piece.empty())
            return;
        if (!out.empty())
            out += ' ';
        out += piece;
    }

    static std::string plain(const std::string& text) {
        std::string out;
        const void* next = text.c_str();
        while (next != nullptr) {
            const char* phonemes = espeak_TextToPhonemes(&next, espeakCHARS_UTF8, 0);
            if (phonemes != nullptr)
                add(out, phonemes);
        }
        return out;
    }

    bool _ready = false;
};

// CONTEXT/NAME to text, from the voice's table.
std::map<std::string, std::string> voice_texts() {
    std::ifstream file(VOZELIM_SVXLINK_DATA "/pt_BR.tsv");
    std::map<std::string, std::string> texts;
    std::string line;
    while (std::getline(file, line)) {
        const std::size_t tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos)
            continue;
        texts[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return texts;
}

// The texts as written, and as the radio-text normaliser hands them on: both must be said
// right.
enum class Texts { AsWritten, RadioText };

class VoicePronunciation : public ::testing::TestWithParam<Texts> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(transcribe.ready());
        ASSERT_GT(texts.size(), 500u);
    }

    // The transcription of a clip as the local engine says it.
    std::string said(const std::string& clip) {
        const auto found = texts.find(clip);
        if (found == texts.end()) {
            ADD_FAILURE() << "no text for " << clip;
            return {};
        }
        const std::string text =
            GetParam() == Texts::RadioText ? radio_text::normalize(found->second) : found->second;
        return transcribe(respell_for_espeak(text));
    }

    Transcriber transcribe;
    std::map<std::string, std::string> texts = voice_texts();
};

// eSpeak NG names what it cannot say ("é agudo", marked _|), reads "Echo" as "Éxu" and "DX"
// as the Roman numeral (quinhentos e dez).
TEST_P(VoicePronunciation, NoClipSaysACharacterNameEchoAsExuOrDxAsANumber) {
    for (const auto& [clip, text] : texts) {
        const std::string phonemes = said(clip);
        EXPECT_THAT(phonemes, Not(HasSubstr("_|"))) << clip << ": " << text;
        EXPECT_THAT(phonemes, Not(HasSubstr("ESU"))) << clip << ": " << text;
        if (clip != "Default/500" && clip != "Default/500f") {
            EXPECT_THAT(phonemes, Not(HasSubstr("k,in^'eINt"))) << clip << ": " << text;
        }
    }
}

// "vinte e" + "um": the e joining the clips is an unstressed [i], as in a whole phrase.
TEST_P(VoicePronunciation, TheJoiningEIsAnUnstressedI) {
    EXPECT_EQ(said("Default/and"), "i");
    for (const char tens : std::string("23456789")) {
        const std::string clip = std::string("Default/") + tens + "X";
        const std::string phonemes = said(clip);
        EXPECT_THAT(phonemes, ::testing::EndsWith(" i")) << clip;
        EXPECT_THAT(phonemes, Not(HasSubstr("E"))) << clip;
        // The tens themselves are said as alone.
        const std::string alone = said(std::string("Default/") + tens + "0");
        EXPECT_EQ(phonemes.substr(0, alone.size() - 1), alone.substr(0, alone.size() - 1)) << clip;
    }
}

// The beginning of each phonetic word up to its stressed vowel: stressed where Brazilian
// operators stress it ("Chárli", "Óscar", "Iénqui"), not as a Portuguese word would be.
// The beginning of a word's transcription up to its stressed vowel, secondary stress and
// length marks left out.
std::string stress_start(const std::string& phonemes) {
    std::string bare;
    for (const char c : phonemes) {
        if (c != ',' && c != ';')
            bare += c;
    }
    const std::size_t stress = bare.find('\'');
    return stress == std::string::npos ? bare : bare.substr(0, std::min(bare.size(), stress + 2));
}

// Each phonetic word stressed where Brazilian operators stress it ("Chárli", "Óscar",
// "Iénqui"), not as a Portuguese word would be.
const std::map<char, std::string> kStressed{
    {'a', "'a"},   {'b', "bR'a"},  {'c', "S'a"},    {'d', "d'E"}, {'e', "'E"},    {'f', "f'O"},
    {'g', "g'O"},  {'h', "ot'E"},  {'i', "'i"},     {'j', "Z'u"}, {'k', "k'i"},   {'l', "l'i"},
    {'m', "m'a"},  {'n', "nov'e"}, {'o', "'O"},     {'p', "p'a"}, {'q', "keb'E"}, {'r', "xom'e"},
    {'s', "si'E"}, {'t', "t'&"},   {'u', "unif'O"}, {'v', "v'i"}, {'w', "u'i"},   {'x', "'E"},
    {'y', "j'E"},  {'z', "zul'u"}};

TEST_P(VoicePronunciation, PhoneticAlphabetStressedAsOperatorsSayIt) {
    for (const auto& [letter, start] : kStressed) {
        const std::string clip = std::string("Default/phonetic_") + letter;
        EXPECT_EQ(stress_start(said(clip)), start) << clip << ": " << said(clip);
    }
}

// A callsign as the radio-text normaliser spells it for any voice, said by the local engine:
// each phonetic word stressed as the clips are, in its international spelling too (Echo,
// India, November, Romeo, Uniform).
TEST_P(VoicePronunciation, RadioTextCallsignsStressThePhoneticWordsAsTheClips) {
    std::map<char, std::string> stressed = kStressed;
    stressed['n'] = "nov'E";  // "Novémber"
    stressed['u'] = "unif'o";
    for (const std::string callsign : {"PY2ABC", "PY2DEF", "PY2GHI", "PY2JKL", "PY2MNO", "PY2PQR",
                                       "PY2STU", "PY2VWX", "PY2YZA"}) {
        std::istringstream words(radio_text::normalize(callsign));
        std::string word;
        for (const char c : callsign) {
            ASSERT_TRUE(words >> word) << callsign;
            if (c >= '0' && c <= '9')
                continue;
            const char letter = static_cast<char>(c - 'A' + 'a');
            EXPECT_EQ(stress_start(transcribe(respell_for_espeak(word))), stressed[letter])
                << callsign << ": " << word;
        }
    }
}

// Acronyms and letters said by the names of their letters, the E of a spelled name as "é".
TEST_P(VoicePronunciation, AcronymsByTheirLetters) {
    const std::map<std::string, std::string> as_letters{
        {"Core/qsy", "quê esse ípsilon"},         {"MetarInfo/qfe", "quê efe é"},
        {"MetarInfo/qnh", "quê ene agá"},         {"MetarInfo/utc", "u tê cê"},
        {"SelCallEnc/ZVEI1", "zê vê é i um"},     {"SelCallEnc/EEA", "é é á"},
        {"SelCallEnc/PDZVEI", "pê dê zê vê é i"}, {"SelCallEnc/EIA", "é i á"}};
    for (const auto& [clip, letters] : as_letters)
        EXPECT_EQ(said(clip), transcribe(letters)) << clip;
    EXPECT_EQ(said("Default/e"), "'E");
    EXPECT_THAT(said("PropagationMonitor/help"), HasSubstr(transcribe("dê xis e Gud dê xis")));
    EXPECT_THAT(said("EchoLink/name"), ::testing::StartsWith("'Ek"));
}

INSTANTIATE_TEST_SUITE_P(Texts, VoicePronunciation,
                         ::testing::Values(Texts::AsWritten, Texts::RadioText),
                         [](const auto& info) {
                             return info.param == Texts::RadioText ? "RadioText" : "AsWritten";
                         });

}  // namespace
}  // namespace vozelim::local
