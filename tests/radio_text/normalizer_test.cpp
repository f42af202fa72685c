#include <gtest/gtest.h>

#include <string>

#include "radio_text/radio_text.h"
#include "support/radio_text_table.h"

namespace vozelim::radio_text {
namespace {

using test::SpokenFormRow;

// Every row of the manual's table, alone and inside a sentence (where the punctuation and
// spaces around it must stay as typed).
TEST(RadioTextTest, EveryFormOfTheManualTable) {
    const auto rows = test::manual_radio_text_table();
    ASSERT_GE(rows.size(), 80u);
    for (const SpokenFormRow& row : rows) {
        EXPECT_EQ(normalize(row.written), row.said) << row.written;
        EXPECT_EQ(normalize("Aqui " + row.written + ", câmbio."), "Aqui " + row.said + ", câmbio.")
            << row.written;
    }
}

TEST(RadioTextTest, TheReadmePrintsTheManualTable) {
    const auto manual = test::manual_radio_text_table();
    const auto readme = test::readme_radio_text_table();
    ASSERT_EQ(readme.size(), manual.size());
    for (std::size_t i = 0; i < manual.size(); ++i) {
        EXPECT_EQ(readme[i].written, manual[i].written) << i;
        EXPECT_EQ(readme[i].said, manual[i].said) << i;
    }
}

TEST(RadioTextTest, PlainProseAndWhatReadsMoreThanOneWayStayAsTyped) {
    const char* const kept[] = {
        "",
        "Bom dia a todos, a reunião é na sede.",
        "Ação, coração, São Paulo — fim…",
        "O total foi 1.500 pessoas.",    // a thousands dot without a unit
        "Escute em 146.790 e 146,790.",  // a frequency without its unit
        "qth py2abc dx utc",             // lower case is prose
        "Ligue 24h, até 31/04/2026 ou 29/02/2026.",
        "0/12/2026, 12/0/2026, 29/02/2100 e 29/02/1900 não existem.",
        "Nem 30/02/2024, 31/04/2026, 31/06/2026, 31/09/2026 ou 31/11/2026.",
        "Às 21h3, não às 21h3.",              // one digit of minutes is not a time
        "5 M, 70 CM e 2 M são outra coisa.",  // metres in lower case only
        "Entre 10-20 W; versão 1.2.5 MHz; 1,234.5 Hz",
        "MP3, B2B, K1A, A4, F16, COVID19, PY22ABC, ABCDE1F",
        "PY2ABCDE 2ABCD ABCD2XY 4XAB2CD 22ABC",  // a suffix or prefix too long, none, two digits
        "1.234,5 MHz",                           // thousands in megahertz read two ways
        "1234.567,5 W e 1234.567.890 Hz",        // thousands after four digits
        "25 °c, tom 88.5.1 e tom 1,2,3",
        "0QTH 9QTH AQTH ZQTH aQTH zQTH QTH0 QTH9 QTHa QTHz",  // inside a word
        "ABCDE PY2ABCd xPY2ABC PY2ABC5 PY2ABC-9",
        "A4/B5, SP2/SP3, 3/PY2ABC, C4FMs",  // a prefix and a slash before no callsign
        "O placar foi 2:1 e 3:5; 21:60 e 25:00 não são horas; 21h3 nem 21h300.",
        "D023 pode ser qualquer coisa; D089N não é octal.",
        "5 min, 5 mW, 5 Mbps, 3 dBi, 2 ml, 25°, 1º lugar",
        "Tom Jobim cantou 88 músicas; tom 1000; tom 88.55",
        "Estação com acentos: PYÁ2ABC e ÉPY2ABC.",
        "\xFF\xFE bytes soltos \xC3",
    };
    for (const char* text : kept)
        EXPECT_EQ(normalize(text), text) << text;
}

TEST(RadioTextTest, FormsMeetTheirNeighbours) {
    const struct {
        const char* typed;
        const char* said;
    } cases[] = {
        {"Aqui PY2ABC, 146.790 MHz, tom 67 Hz.",
         "Aqui Papa Yankee dois Alfa Bravo Charlie, cento e quarenta e seis vírgula sete nove "
         "zero megahertz, tom sessenta e sete hertz."},
        {"(PY2ABC)", "(Papa Yankee dois Alfa Bravo Charlie)"},
        {"PY2ABC/PU2XYZ",
         "Papa Yankee dois Alfa Bravo Charlie/Papa Uniform dois X-ray Yankee Zulu"},
        {"PY2ABC/QRP", "Papa Yankee dois Alfa Bravo Charlie barra quê erre pê"},
        {"PY2ABC/X", "Papa Yankee dois Alfa Bravo Charlie/X"},
        {"CE3/PY2ABC/P, em C4FM",
         "Charlie Echo três barra Papa Yankee dois Alfa Bravo Charlie barra portátil, em cê "
         "quatro efe eme"},
        {"DCS 089", "dê cê esse 089"},  // not octal: only the abbreviation is said
        {"“QTH?”", "“quê tê agá?”"},
        // No-break spaces between the number and its unit.
        {"146.790\xC2\xA0MHz", "cento e quarenta e seis vírgula sete nove zero megahertz"},
        {"5\xE2\x80\xAFW", "cinco watts"},
        {"−600 kHz", "menos seiscentos quilohertz"},  // the minus sign
        {"1.296,5 Hz", "mil duzentos e noventa e seis vírgula cinco hertz"},
        {"1.000.000 W", "um milhão de watts"},
        {"2.000.000 Hz", "dois milhões de hertz"},
        {"1.200.000 Hz", "um milhão e duzentos mil hertz"},
        {"0,5 W e 1,0 W", "zero vírgula cinco watts e um vírgula zero watts"},
        {"145.600 MHz", "cento e quarenta e cinco vírgula seis zero zero megahertz"},
        {"0146 MHz", "cento e quarenta e seis megahertz"},
        {"25℃", "vinte e cinco graus Celsius"},
        {"Às 0h e às 12:00:01", "Às zero hora e às doze horas e um segundo"},
        {"1h01", "uma hora e um minuto"},
        {"29/02/2024 e 01/01/2000",
         "vinte e nove de fevereiro de dois mil e vinte e quatro e "
         "primeiro de janeiro de dois mil"},
        {"QSO às 21h30 UTC em 7.050 kHz",
         "quê esse ó às vinte e uma horas e trinta minutos u tê cê em sete mil e cinquenta "
         "quilohertz"},
        {"Tom 88,5 e TOM 100", "Tom oitenta e oito vírgula cinco e TOM cem"},
        {"29/02/2000", "vinte e nove de fevereiro de dois mil"},
        {"1 KW, 5 kw, 5 w, 10 KM, 67 HZ e 146,5 mhz",
         "um quilowatt, cinco quilowatts, cinco watts, dez quilômetros, sessenta e sete hertz e "
         "cento e quarenta e seis vírgula cinco megahertz"},
        // Latin-1 punctuation and signs end words.
        {"«QTH» ×QSL÷ ¿QRZ?", "«quê tê agá» ×quê esse ele÷ ¿quê erre zê?"},
        {"100.000 W", "cem mil watts"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalize(c.typed), c.said) << c.typed;
}

}  // namespace
}  // namespace vozelim::radio_text
