#include "audio/converted_wav.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "audio/wav_header.h"
#include "audio/wav_io.h"
#include "common/little_endian.h"

namespace vozelim {
namespace {

constexpr std::uint64_t kHeaderSize = 44;
// The units a rewrite or a copy takes at a time.
constexpr std::size_t kRunUnits = 64 * 1024;

std::error_code errno_error() {
    return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

}  // namespace

ConvertedWav::ConvertedWav(std::string dest_path, int sample_rate, std::size_t memory_limit)
    : _dest_path(std::move(dest_path)), _sample_rate(sample_rate), _memory_limit(memory_limit) {}

void ConvertedWav::_spill() {
    create_parent_folders(_dest_path);
    _file = StagedFile::beside(_dest_path);
    const std::uint8_t room[kHeaderSize] = {};
    _file.write(room, sizeof room);
    _file.write(_memory.data(), _memory.size());
    std::vector<std::uint8_t>().swap(_memory);
}

void ConvertedWav::_read_at(std::uint64_t offset, void* out, std::size_t size) {
    errno = 0;
    if (const std::error_code error = seek_to(_file.stream(), kHeaderSize + offset)) {
        _file.fail(error);
    }
    if (std::fread(out, 1, size, _file.stream()) != size) {
        _file.fail(errno_error());
    }
}

void ConvertedWav::_write_at(std::uint64_t offset, const void* data, std::size_t size) {
    if (const std::error_code error = seek_to(_file.stream(), kHeaderSize + offset)) {
        _file.fail(error);
    }
    _file.write(data, size);
}

void ConvertedWav::reserve(std::uint64_t size) {
    if (_file.empty() && size <= _memory_limit) {
        _memory.reserve(static_cast<std::size_t>(size));
    }
}

void ConvertedWav::append(const void* bytes, std::size_t size) {
    if (_file.empty() && _memory.size() + size > _memory_limit) {
        _spill();
    }
    if (_file.empty()) {
        const auto* begin = static_cast<const std::uint8_t*>(bytes);
        _memory.insert(_memory.end(), begin, begin + size);
    } else {
        _file.write(bytes, size);
    }
    _size += size;
}

void ConvertedWav::append_pcm16(const std::int16_t* samples, std::size_t count) {
    append_pcm16_blocks(samples, count, [this](const std::uint8_t* bytes, std::size_t size) {
        append(bytes, size);
    });
}

void ConvertedWav::rewrite(std::size_t in_unit, std::size_t out_unit,
                           const RewriteRun& rewrite_run) {
    const std::uint64_t units = _size / in_unit;
    std::vector<std::uint8_t> in(kRunUnits * in_unit);
    std::vector<std::uint8_t> out(kRunUnits * out_unit);
    // The output of a run never reaches past its own input, so writing it where the data
    // starts over loses nothing not yet read.
    for (std::uint64_t done = 0; done < units; done += kRunUnits) {
        const auto count =
            static_cast<std::size_t>(std::min<std::uint64_t>(kRunUnits, units - done));
        if (_file.empty()) {
            std::memcpy(in.data(), _memory.data() + done * in_unit, count * in_unit);
            rewrite_run(in.data(), count, _memory.data() + done * out_unit);
        } else {
            _read_at(done * in_unit, in.data(), count * in_unit);
            rewrite_run(in.data(), count, out.data());
            _write_at(done * out_unit, out.data(), count * out_unit);
        }
    }
    _size = units * out_unit;
    if (_file.empty()) {
        _memory.resize(static_cast<std::size_t>(_size));
        return;
    }
    std::error_code error = seek_to(_file.stream(), kHeaderSize + _size);
    if (error || (error = end_scratch(_file.stream()))) {
        _file.fail(error);
    }
}

std::vector<std::int16_t> ConvertedWav::read_pcm16() {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(_size / 2));
    std::vector<std::uint8_t> bytes(2 * kRunUnits);
    for (std::size_t done = 0; done < samples.size(); done += kRunUnits) {
        const std::size_t count = std::min(kRunUnits, samples.size() - done);
        const std::uint8_t* run = _memory.data() + 2 * done;
        if (!_file.empty()) {
            _read_at(2 * done, bytes.data(), 2 * count);
            run = bytes.data();
        }
        for (std::size_t i = 0; i < count; ++i) {
            samples[done + i] = static_cast<std::int16_t>(load_le16(run + 2 * i));
        }
    }
    return samples;
}

void ConvertedWav::replace_pcm16(const std::vector<std::int16_t>& samples) {
    _size = 0;
    if (_file.empty()) {
        _memory.clear();
    } else if (const std::error_code error = seek_to(_file.stream(), kHeaderSize)) {
        _file.fail(error);
    }
    append_pcm16(samples.data(), samples.size());
    if (!_file.empty()) {
        if (const std::error_code error = end_scratch(_file.stream())) {
            _file.fail(error);
        }
    }
}

StagedFile ConvertedWav::finish() {
    if (_size > 0xFFFFFFFFu - 36) {
        throw WriteError("Não foi possível gravar " + _dest_path +
                         ": áudio grande demais para um arquivo WAV (o limite é de 4 GiB)");
    }
    std::uint8_t header[kHeaderSize];
    fill_wav_header(header, WavFormat{1, 2, _sample_rate}, static_cast<std::uint32_t>(_size), 0);
    if (_file.empty()) {
        create_parent_folders(_dest_path);
        _file = StagedFile::beside(_dest_path);
        _file.write(header, sizeof header);
        _file.write(_memory.data(), _memory.size());
        std::vector<std::uint8_t>().swap(_memory);
    } else {
        if (const std::error_code error = seek_to(_file.stream(), 0)) {
            _file.fail(error);
        }
        _file.write(header, sizeof header);
    }
    return std::move(_file);
}

}  // namespace vozelim
