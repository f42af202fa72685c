#pragma once

// Files made on the build host while the tests are built (by sox, lame and openssl), held
// in the test binaries as bytes: no test starts a helper program or reads a host path.

#include <cstddef>

namespace vozelim::test::fixtures {

struct Fixture {
    const unsigned char* data;
    std::size_t size;
};

// 0.5 s of 440 Hz at 24000 Hz, full scale, as bare MP3 frames (no Xing tag, as the Edge
// service sends them): mono at 48 kbit/s, stereo at 64 kbit/s.
extern const Fixture edge_tone_mono_mp3;
extern const Fixture edge_tone_stereo_mp3;

// 1 s at 24000 Hz and half of full scale, as lame writes it by default: 440 Hz in mono;
// 440 Hz left and 660 Hz right in stereo.
extern const Fixture tone_mono_mp3;
extern const Fixture tone_stereo_mp3;

// A self-signed certificate for 127.0.0.1 and its RSA key, in PEM, made once per build.
extern const Fixture tls_certificate_pem;
extern const Fixture tls_key_pem;

}  // namespace vozelim::test::fixtures
