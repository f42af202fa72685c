/*
 * Checks how each engine's typed command struct becomes a named WorkerCommand with a Payload map,
 * and how decode turns a payload back into the struct. to_command picks the command name and
 * writes each set field under its key, using the variant alternative a worker reads. decode
 * converts text fields from any scalar but keeps numeric fields strict about their kind. Pairing
 * encode with decode means a change on either side shows up as a mismatch in these expectations.
 */
#include <gmock/gmock.h>

#include <string>

#include "engines/edge/edge_messages.h"
#include "engines/frame/commands.h"
#include "engines/google/google_messages.h"
#include "engines/local/local_messages.h"

namespace vozelim::frame {
namespace {

using edge::EdgeSynthesizeCommand;
using google::GoogleSynthesizeCommand;
using local::LocalSaveCommand;

// The whole payload is compared exactly, so any new key in LocalSaveCommand's encoding changes
// this test. The rate 180 goes out as the long long alternative and the volume as a double, which
// is why the expectation writes 180LL rather than 180 or 180.0.
TEST(Commands, EncodeUnderTheirOwnNamesWithTheTypesTheWorkersRead) {
    LocalSaveCommand save;
    save.request_id = "r1";
    save.text = "Olá";
    save.temp_path = "/tmp/a.wav";
    save.voice_id = "pt-br";
    save.rate = 180;
    save.volume = 0.5;
    const WorkerCommand local = to_command(save);
    EXPECT_EQ(local.cmd, "save");
    EXPECT_TRUE(local.payload == (Payload{{"request_id", std::string("r1")},
                                          {"text", std::string("Olá")},
                                          {"temp_path", std::string("/tmp/a.wav")},
                                          {"voice_id", std::string("pt-br")},
                                          {"rate", 180LL},
                                          {"volume", 0.5}}))
        << "an unset flag is not sent";
    // Once set, the flag appears as a bool entry, and decoding that payload reads it back as true.
    save.audio_in_memory = true;
    const WorkerCommand in_memory = to_command(save);
    EXPECT_TRUE(std::get<bool>(in_memory.payload.at("audio_in_memory")));
    EXPECT_TRUE(decode<LocalSaveCommand>(in_memory.payload).audio_in_memory);

    GoogleSynthesizeCommand google;
    google.sample_rate = 8000;
    google.purpose = "preview";
    const WorkerCommand synthesis = to_command(google);
    EXPECT_EQ(synthesis.cmd, "synthesize");
    EXPECT_EQ(std::get<long long>(synthesis.payload.at("sample_rate")), 8000);
    EXPECT_EQ(std::get<std::string>(synthesis.payload.at("purpose")), "preview");
    EXPECT_EQ(synthesis.payload.count("request_id"), 0u) << "an absent id is not sent";
    // api_key is never assigned here, yet it is still sent as an empty string, unlike the optional
    // request_id, which is left out when absent.
    EXPECT_EQ(std::get<std::string>(synthesis.payload.at("api_key")), "");

    // A VoicesCommand without a key encodes to an empty payload, and one built with "chave"
    // carries only that api_key entry.
    EXPECT_TRUE(to_command(VoicesCommand{}).payload.empty());
    EXPECT_TRUE(to_command(VoicesCommand{"chave"}).payload ==
                (Payload{{"api_key", std::string("chave")}}));
}

TEST(Commands, DecodeWhatTheyEncode) {
    EdgeSynthesizeCommand edge;
    edge.request_id = "r2";
    edge.text = "texto";
    edge.voice_id = "pt-BR-FranciscaNeural";
    edge.rate = "+10%";
    edge.volume = "-5%";
    edge.temp_path = "/tmp/b.wav";
    const auto back = decode<EdgeSynthesizeCommand>(to_command(edge).payload);
    EXPECT_EQ(back.request_id.value_or(""), "r2");
    EXPECT_EQ(back.text, edge.text);
    EXPECT_EQ(back.voice_id, edge.voice_id);
    EXPECT_EQ(back.rate, edge.rate);
    EXPECT_EQ(back.volume, edge.volume);
    EXPECT_EQ(back.temp_path, edge.temp_path);
}

// Text fields accept any scalar and render it: 7LL gives "7", true gives "true", 1.5 gives "1.5".
// Numeric fields only take matching kinds: rate refuses the string "180", while volume widens 1LL
// to 1.0. A missing temp_path decodes as an empty string, and a missing request_id stays unset.
TEST(Commands, DecodeLenientlyFieldsOfAnotherType) {
    const auto save = decode<LocalSaveCommand>({{"request_id", 7LL},
                                                {"text", true},
                                                {"voice_id", 1.5},
                                                {"rate", std::string("180")},
                                                {"volume", 1LL}});
    EXPECT_EQ(save.request_id.value_or(""), "7");
    EXPECT_EQ(save.text, "true");
    EXPECT_EQ(save.voice_id, "1.5");
    EXPECT_FALSE(save.rate.has_value()) << "a rate must be a whole number";
    EXPECT_EQ(save.volume.value_or(-1.0), 1.0) << "a whole volume is a real one";
    EXPECT_EQ(save.temp_path, "") << "absent text reads as empty";
    for (const Value& flag : {Value(std::string("true")), Value(1LL)})
        EXPECT_FALSE(decode<LocalSaveCommand>({{"audio_in_memory", flag}}).audio_in_memory)
            << "only the boolean true sets a flag";

    const auto google = decode<GoogleSynthesizeCommand>({{"sample_rate", 8000.0}});
    EXPECT_FALSE(google.sample_rate.has_value()) << "a real is no sample rate";
    EXPECT_FALSE(google.request_id.has_value());
}

}  // namespace
}  // namespace vozelim::frame
