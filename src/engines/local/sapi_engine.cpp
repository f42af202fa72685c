/*
 * Drives the Windows speech engine through COM. The constructor joins the thread to COM and
 * creates one SpVoice, and the voice, rate and volume setters change that object for every later
 * synthesis. All speech goes through _speak_into, which points the voice at an ISpStream bound
 * either to a WAV file or to an in-memory stream of 16-bit mono PCM at 22050 Hz; samples_of then
 * reads the memory stream back. Listing walks the voice token category and turns each token's
 * attributes into an EngineVoice. Every failing HRESULT becomes a std::runtime_error carrying the
 * system's message, or the code in hexadecimal.
 */
#include "engines/local/sapi_engine.h"

#include <windows.h>

#include <objbase.h>
#include <sapi.h>
#include <wrl/client.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "common/wide_text_win.h"

namespace vozelim::local {
namespace {

using Microsoft::WRL::ComPtr;

constexpr double kWordsPerMinuteAtZero = 180.0;
constexpr long kSapiRateLimit = 10;
// Shared by pcm_format and by the SpokenAudio that synthesize returns, so the rate reported always
// matches the samples written.
constexpr int kSampleRate = 22050;

// FormatMessageW allocates the buffer itself (hence the pointer-to-pointer cast), which must go
// back through LocalFree; system messages end in a line break, trimmed here.
std::string describe(HRESULT result) {
    wchar_t* message = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(result), 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::string text;
    if (length > 0) {
        text = to_utf8(message);
        LocalFree(message);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
            text.pop_back();
    }
    // Reached both when Windows has no text for the code and when trimming left nothing.
    if (text.empty()) {
        // SAPI's own codes have no system message.
        char code[48];
        std::snprintf(code, sizeof code, "Erro do SAPI 0x%08lX",
                      static_cast<unsigned long>(result));
        text = code;
    }
    return text;
}

// The single point where an HRESULT turns into the exception type the SpeechEngine interface
// promises.
void check(HRESULT result) {
    if (FAILED(result))
        throw std::runtime_error(describe(result));
}

// Creates a COM object of the given class and asks it for interface T; the ComPtr releases it on
// scope exit, and any failure throws.
template <typename T>
ComPtr<T> create(REFCLSID type) {
    ComPtr<T> object;
    check(CoCreateInstance(type, nullptr, CLSCTX_ALL, __uuidof(T),
                           reinterpret_cast<void**>(object.GetAddressOf())));
    return object;
}

// A string value of a token's key; nothing when it is absent.
std::optional<std::string> string_value(ISpDataKey* key, const wchar_t* name) {
    wchar_t* value = nullptr;
    if (FAILED(key->GetStringValue(name, &value)) || value == nullptr)
        return std::nullopt;
    std::string text = to_utf8(value);
    CoTaskMemFree(value);
    return text;
}

// "416;409" (hexadecimal locale ids) into tags such as "pt-BR"; an id Windows does not
// know is kept as written.
std::vector<LanguageItem> language_tags(const std::string& lcids) {
    std::vector<LanguageItem> tags;
    std::size_t start = 0;
    // The `<=` lets the piece after the last ';' be read: for "416;409" the pieces are "416"
    // (start becomes 4) and "409" (end is npos, start becomes 8), then the loop stops. Empty
    // pieces from ";;" or a trailing ';' are skipped.
    while (start <= lcids.size()) {
        std::size_t end = lcids.find(';', start);
        if (end == std::string::npos)
            end = lcids.size();
        const std::string hex = lcids.substr(start, end - start);
        start = end + 1;
        if (hex.empty())
            continue;
        wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
        char* rest = nullptr;
        const unsigned long lcid = std::strtoul(hex.c_str(), &rest, 16);
        // The whole piece must parse as hexadecimal and Windows must know the id; otherwise the
        // piece is kept verbatim, so "zz" stays "zz".
        if (*rest == '\0' &&
            LCIDToLocaleName(static_cast<LCID>(lcid), name, LOCALE_NAME_MAX_LENGTH, 0) > 0) {
            tags.emplace_back(to_utf8(name));
        } else {
            tags.emplace_back(hex);
        }
    }
    return tags;
}

// The id is required and throws on failure; a token without an Attributes key still yields a
// voice, with no name, gender or languages.
EngineVoice voice_of(ISpObjectToken* token) {
    EngineVoice voice;
    wchar_t* id = nullptr;
    check(token->GetId(&id));
    voice.id = to_utf8(id);
    CoTaskMemFree(id);
    ComPtr<ISpDataKey> attributes;
    if (SUCCEEDED(token->OpenKey(L"Attributes", attributes.GetAddressOf()))) {
        voice.name = string_value(attributes.Get(), L"Name");
        voice.gender = string_value(attributes.Get(), L"Gender");
        if (const auto languages = string_value(attributes.Get(), L"Language"))
            voice.languages = language_tags(*languages);
    }
    return voice;
}

// One 16-bit channel makes each frame 2 bytes, so 22050 frames a second are 44100 bytes a second.
WAVEFORMATEX pcm_format() {
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = kSampleRate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = kSampleRate * 2;
    return format;
}

// Traced: 180 wpm gives log(1) = 0, so rate 0; 540 gives 10; 60 gives -10; 300 gives 10 * ln(5/3)
// / ln 3, about 4.65, rounded to 5. Zero or less has no logarithm and maps straight to the slowest
// rate.
long sapi_rate(long long words_per_minute) {
    if (words_per_minute <= 0)
        return -kSapiRateLimit;
    const double steps = 10.0 *
                         std::log(static_cast<double>(words_per_minute) / kWordsPerMinuteAtZero) /
                         std::log(3.0);
    return std::clamp(std::lround(steps), -kSapiRateLimit, kSapiRateLimit);
}

}  // namespace

// When the voice cannot be created, the COM initialisation is undone here, because a constructor
// that throws never reaches the destructor.
SapiEngine::SapiEngine() {
    check(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    const HRESULT created = CoCreateInstance(CLSID_SpVoice, nullptr, CLSCTX_ALL, IID_ISpVoice,
                                             reinterpret_cast<void**>(&_voice));
    if (FAILED(created)) {
        CoUninitialize();
        throw std::runtime_error(describe(created));
    }
}

// _voice is never null here, since a failed creation throws from the constructor; the voice must
// be released before COM is left.
SapiEngine::~SapiEngine() {
    _voice->Release();
    CoUninitialize();
}

// A failed SetId on the category means the engine has no voice list (nothing is returned); any
// later failure throws.
std::optional<std::vector<EngineVoice>> SapiEngine::list_voices() {
    auto category = create<ISpObjectTokenCategory>(CLSID_SpObjectTokenCategory);
    if (FAILED(category->SetId(SPCAT_VOICES, FALSE)))
        return std::nullopt;
    ComPtr<IEnumSpObjectTokens> tokens;
    check(category->EnumTokens(nullptr, nullptr, tokens.GetAddressOf()));
    ULONG count = 0;
    check(tokens->GetCount(&count));
    std::vector<EngineVoice> voices;
    for (ULONG i = 0; i < count; ++i) {
        ComPtr<ISpObjectToken> token;
        check(tokens->Item(i, token.GetAddressOf()));
        voices.push_back(voice_of(token.Get()));
    }
    return voices;
}

// The id is a full token id, as list_voices reports it, so no category is passed. If it is
// rejected, SetVoice is never reached and the previous voice stays selected.
void SapiEngine::set_voice(const std::string& id) {
    auto token = create<ISpObjectToken>(CLSID_SpObjectToken);
    check(token->SetId(nullptr, to_wide_lenient(id).c_str(), FALSE));
    check(_voice->SetVoice(token.Get()));
}

void SapiEngine::set_rate(long long words_per_minute) {
    check(_voice->SetRate(sapi_rate(words_per_minute)));
}

void SapiEngine::set_volume(double volume) {
    // std::clamp would pass a NaN through unchanged, so NaN is mapped to silence first; 0.5
    // becomes 50 and 1.0 becomes 100.
    const double level = std::isnan(volume) ? 0.0 : std::clamp(volume, 0.0, 1.0);
    check(_voice->SetVolume(static_cast<USHORT>(std::lround(level * 100.0))));
}

void SapiEngine::_speak_into(ISpStream* stream, const std::string& text) {
    check(_voice->SetOutput(stream, FALSE));
    // The user's text is spoken as it is, never read as SAPI markup.
    const HRESULT spoken =
        _voice->Speak(to_wide_lenient(text).c_str(), SPF_DEFAULT | SPF_IS_NOT_XML, nullptr);
    // The output is detached and the stream closed even when Speak failed, so a bound file is not
    // left open; Speak's error is then reported ahead of Close's.
    _voice->SetOutput(nullptr, TRUE);
    const HRESULT closed = stream->Close();
    check(spoken);
    check(closed);
}

// SPFM_CREATE_ALWAYS replaces any file already at the path.
void SapiEngine::synthesize_to_file(const std::string& text, const std::string& path) {
    const WAVEFORMATEX format = pcm_format();
    auto stream = create<ISpStream>(CLSID_SpStream);
    check(stream->BindToFile(to_wide_lenient(path).c_str(), SPFM_CREATE_ALWAYS,
                             &SPDFID_WaveFormatEx, &format, 0));
    _speak_into(stream.Get(), text);
}

std::optional<SpokenAudio> SapiEngine::synthesize(const std::string& text) {
    // Texts over kMaxTextSpokenIntoMemory (8 KiB) get nothing, which sends the caller to
    // synthesize_to_file instead.
    if (text.size() > kMaxTextSpokenIntoMemory)
        return std::nullopt;
    // Over a stream of its own, SAPI writes the bare samples in the format it is told.
    ComPtr<IStream> memory;
    // TRUE hands the HGLOBAL to the stream, so it is freed along with the last reference to
    // `memory`.
    check(CreateStreamOnHGlobal(nullptr, TRUE, memory.GetAddressOf()));
    const WAVEFORMATEX format = pcm_format();
    auto stream = create<ISpStream>(CLSID_SpStream);
    check(stream->SetBaseStream(memory.Get(), SPDFID_WaveFormatEx, &format));
    _speak_into(stream.Get(), text);
    SpokenAudio audio;
    audio.sample_rate = kSampleRate;
    // Closing the ISpStream in _speak_into leaves the underlying memory stream and its samples
    // intact.
    audio.samples = samples_of(memory.Get());
    return audio;
}

std::vector<std::int16_t> samples_of(IStream* stream) {
    STATSTG stat = {};
    check(stream->Stat(&stat, STATFLAG_NONAME));
    // A speech's samples fit in a WAV file, under 4 GiB.
    if (stat.cbSize.QuadPart > 0xFFFFFFFEull)
        throw std::runtime_error("Fala longa demais para a memória");
    // Integer division drops an odd last byte: a 7-byte stream gives 3 samples.
    std::vector<std::int16_t> samples(static_cast<std::size_t>(stat.cbSize.QuadPart / 2));
    check(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr));
    ULONG read = 0;
    if (!samples.empty()) {
        // Read may deliver less than asked, so the vector is cut back below to the whole samples
        // actually read.
        check(stream->Read(samples.data(), static_cast<ULONG>(samples.size() * 2), &read));
    }
    samples.resize(read / 2);
    return samples;
}

// Used as TTSWorker's default factory on this platform.
std::unique_ptr<SpeechEngine> make_speech_engine() {
    return std::make_unique<SapiEngine>();
}

// SAPI receives the text unchanged; no respelling is applied.
std::string text_as_engine_speaks(std::string_view text) {
    return std::string(text);
}

}  // namespace vozelim::local
