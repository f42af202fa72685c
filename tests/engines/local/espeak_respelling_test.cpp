#include "engines/local/espeak_respelling.h"

#include <gtest/gtest.h>

#include <string>

namespace vozelim::local {
namespace {

struct Case {
    const char* text;
    const char* said;
};

void expect_all(std::initializer_list<Case> cases) {
    for (const Case& c : cases)
        EXPECT_EQ(respell_for_espeak(c.text), c.said) << "text: " << c.text;
}

TEST(EspeakRespelling, PhoneticAlphabetAndRadioWordsAsOperatorsSayThem) {
    expect_all({
        {"Charlie", "Chárli"},
        {"CHARLIE", "Chárli"},
        {"Papa Yankee dois Alfa Bravo Charlie", "Papa Iénqui dois Alfa Bravo Chárli"},
        {"Oscar, Victor; Whiskey. November", "Óscar, Víctor; Uísqui. Novémber"},
        {"X-ray Foxtrot Golf Juliett Quebec", "Écs rei Fócstrot Gólfe Júliet Quebéc"},
        {"Xray-Golf", "Écs rei-Gólfe"},
        {"O servidor do EchoLink", "O servidor do Éco link"},
        {"Echo Test", "Éco Test"},
        {"DX na banda", "dê xis na banda"},
        {"menos três graus Celsius", "menos três graus Célsius"},
        {"VHFDX e GoodDX", "vê agá efe dê xis e Gud dê xis"},
        {"QSY para 145", "quê esse ípsilon para 145"},
        {"qth, QSL e QRZ", "quê tê agá, quê esse ele e quê erre zê"},
        {"qap e QRA, zvei", "quê a pê e quê erre a, zê vê é i"},
        {"QFE QNH UTC ZVEI", "quê efe é quê ene agá u tê cê zê vê é i"},
        // Words that merely start or end like one of them, and Portuguese words in capitals.
        {"Oscarito golfinho QSLs DXCC", "Oscarito golfinho QSLs DXCC"},
        {"QUE QUAL Óscar", "QUE QUAL Óscar"},
        {"Charlie2 2Charlie", "Charlie2 2Charlie"},
        {"Oscar0 9Oscar", "Oscar0 9Oscar"},
    });
}

// The letter E of a spelled name and the "e" that joins numbers, against the conjunction.
TEST(EspeakRespelling, TheLetterEAndTheJoiningE) {
    expect_all({
        {"Z V E I um", "Z V é I um"},
        {"E E A", "é é A"},
        {"E V", "é V"},
        {"Abertura de E esporádica em", "Abertura de é esporádica em"},
        {"vitamina E", "vitamina é"},
        {"E então?", "E então?"},
        {"Fim. E depois", "Fim. E depois"},
        {"PY2ABC E PY2XYZ", "PY2ABC E PY2XYZ"},
        {"ATENÇÃO E CUIDADO", "ATENÇÃO E CUIDADO"},
        {"É E", "É E"},  // after a word in accented capitals, the conjunction
        {"é", "[['E]]"},
        {" É ", " [['E]] "},
        {"ê", "[['e]]"},
        {"ele é bom", "ele é bom"},
        {"O subtom é", "O subtom é"},
        {"vinte e", "vinte [[i]]"},
        {"e", "[[i]]"},
        {"noventa e  ", "noventa [[i]]  "},
        {"vinte e um", "vinte e um"},
        {"vinte e.", "vinte e."},
        {"e-mail", "e-mail"},
    });
}

TEST(EspeakRespelling, PlainTextIsKeptByteForByteAndNeverOpensPhonemes) {
    expect_all({
        {"", ""},
        {"Aqui fala a estação, câmbio.\nAté logo!", "Aqui fala a estação, câmbio.\nAté logo!"},
        {"a [[b]] c", "a [ [b]] c"},
        {"[[[", "[ [ ["},
        {"[é", "[ [['E]]"},
        // Bytes that are not UTF-8 stay, and belong to the word they touch.
        {"\xff Oscar", "\xff Óscar"},
        {"Oscar\xff", "Oscar\xff"},
        {"Oscar\xc3", "Oscar\xc3"},
        // A no-break space and a dash of General Punctuation separate words.
        {"Oscar\xc2\xa0"
         "DX\xe2\x80\x94QSY",
         "Óscar\xc2\xa0"
         "dê xis\xe2\x80\x94quê esse ípsilon"},
    });
}

}  // namespace
}  // namespace vozelim::local
