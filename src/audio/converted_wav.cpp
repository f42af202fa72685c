/*
 * Collects a converted clip's 16-bit output in memory and, once the memory limit would be passed,
 * moves it to a staged file next to the destination that leaves 44 bytes of room for the header.
 * Offsets passed to _read_at and _write_at count from the start of the data, and the header size
 * is added there. rewrite, read_pcm16_runs and reframe work on whichever store holds the data, one
 * run at a time. finish writes the mono 16-bit header and hands over the staged file, so it comes
 * after every other call.
 */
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
    // A short fread at end of file leaves errno at 0, so EIO is reported instead.
    return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

}  // namespace

ConvertedWav::ConvertedWav(std::string dest_path, int sample_rate, std::size_t memory_limit)
    : _dest_path(std::move(dest_path)), _sample_rate(sample_rate), _memory_limit(memory_limit) {}

void ConvertedWav::_spill() {
    create_parent_folders(_dest_path);
    _file = StagedFile::beside(_dest_path);
    // Zeroed room that finish overwrites with the real header.
    const std::uint8_t room[kHeaderSize] = {};
    _file.write(room, sizeof room);
    _file.write(_memory.data(), _memory.size());
    // Swapping with an empty vector frees the capacity, which clear would keep.
    std::vector<std::uint8_t>().swap(_memory);
}

void ConvertedWav::_read_at(std::uint64_t offset, void* out, std::size_t size) {
    // Reset so that a short read which sets no errno is told apart from a real error.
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
    // Memory is reserved only while the data still fits under the limit and no file exists.
    if (_file.empty() && size <= _memory_limit) {
        _memory.reserve(static_cast<std::size_t>(size));
    }
}

void ConvertedWav::append(const void* bytes, std::size_t size) {
    // The spill happens once, on the first append that would pass the limit; every later append
    // goes to the file.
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
    // Trailing bytes that do not make a whole input unit are dropped; for example, 10 bytes with
    // 4-byte units give 2 units.
    const std::uint64_t units = _size / in_unit;
    std::vector<std::uint8_t> in(kRunUnits * in_unit);
    std::vector<std::uint8_t> out(kRunUnits * out_unit);
    // The output of a run never reaches past its own input, so writing it where the data
    // starts over loses nothing not yet read.
    for (std::uint64_t done = 0; done < units; done += kRunUnits) {
        const auto count =
            static_cast<std::size_t>(std::min<std::uint64_t>(kRunUnits, units - done));
        if (_file.empty()) {
            // The run is copied out first, so rewrite_run may write its output over the same
            // memory.
            std::memcpy(in.data(), _memory.data() + done * in_unit, count * in_unit);
            rewrite_run(in.data(), count, _memory.data() + done * out_unit);
        } else {
            _read_at(done * in_unit, in.data(), count * in_unit);
            rewrite_run(in.data(), count, out.data());
            _write_at(done * out_unit, out.data(), count * out_unit);
        }
    }
    // For example, 1000 units rewritten from 4 bytes to 2 leave 2000 bytes.
    _size = units * out_unit;
    if (_file.empty()) {
        _memory.resize(static_cast<std::size_t>(_size));
        return;
    }
    // Seeks to the new end of the data and calls end_scratch there; a failure of either goes to
    // _file.fail.
    std::error_code error = seek_to(_file.stream(), kHeaderSize + _size);
    if (error || (error = end_scratch(_file.stream()))) {
        _file.fail(error);
    }
}

void ConvertedWav::read_pcm16_runs(bool backwards, const SampleRun& take) {
    const std::uint64_t count = sample_count();
    // A ceiling division: 70000 samples give 2 runs, the second holding 4464.
    const std::uint64_t runs = (count + kRunUnits - 1) / kRunUnits;
    std::vector<std::uint8_t> bytes(2 * kRunUnits);
    std::vector<std::int16_t> samples(kRunUnits);
    for (std::uint64_t i = 0; i < runs; ++i) {
        // Backwards only reverses the order of the runs; samples within each run stay in forward
        // order, and first is the index of the run's first sample.
        const std::uint64_t first = (backwards ? runs - 1 - i : i) * kRunUnits;
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kRunUnits, count - first));
        const std::uint8_t* run = bytes.data();
        if (_file.empty()) {
            // In memory the bytes are read in place without a copy.
            run = _memory.data() + 2 * first;
        } else {
            _read_at(2 * first, bytes.data(), 2 * n);
        }
        for (std::size_t k = 0; k < n; ++k) {
            // Decoded as little-endian whatever the host's byte order.
            samples[k] = static_cast<std::int16_t>(load_le16(run + 2 * k));
        }
        if (!take(samples.data(), n, first)) {
            return;
        }
    }
}

void ConvertedWav::_write_zeros_at(std::uint64_t offset, std::uint64_t size) {
    const std::vector<std::uint8_t> zeros(
        static_cast<std::size_t>(std::min<std::uint64_t>(size, 2 * kRunUnits)));
    for (std::uint64_t done = 0; done < size; done += zeros.size()) {
        _write_at(offset + done, zeros.data(),
                  static_cast<std::size_t>(std::min<std::uint64_t>(zeros.size(), size - done)));
    }
}

void ConvertedWav::reframe(std::uint64_t begin, std::uint64_t end, std::uint64_t zeros_before,
                           std::uint64_t zeros_after) {
    const std::uint64_t from = 2 * begin;
    // Byte offsets, two per sample; this expects begin ≤ end ≤ sample_count().
    const std::uint64_t length = 2 * (end - begin);
    const std::uint64_t to = 2 * zeros_before;
    const std::uint64_t size = to + length + 2 * zeros_after;
    if (_file.empty()) {
        const auto at = [this](std::uint64_t offset) {
            return _memory.begin() + static_cast<std::ptrdiff_t>(offset);
        };
        // The tail is cut first so that offset from still points to the right byte, then the head;
        // the insert and the resize add the zeros.
        _memory.erase(at(from + length), _memory.end());
        _memory.erase(_memory.begin(), at(from));
        _memory.insert(_memory.begin(), static_cast<std::size_t>(to), 0);
        _memory.resize(static_cast<std::size_t>(size), 0);
        _size = size;
        return;
    }
    // Runs are taken from the end the samples move away from, so that none is written
    // over before it has been read.
    std::vector<std::uint8_t> run(2 * kRunUnits);
    const auto move = [&](std::uint64_t offset, std::size_t n) {
        _read_at(from + offset, run.data(), n);
        _write_at(to + offset, run.data(), n);
    };
    // Moving toward the front copies front to back; moving toward the back copies back to front.
    if (to < from) {
        for (std::uint64_t done = 0; done < length;) {
            const auto n =
                static_cast<std::size_t>(std::min<std::uint64_t>(run.size(), length - done));
            move(done, n);
            done += n;
        }
    } else if (to > from) {
        for (std::uint64_t left = length; left > 0;) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(run.size(), left));
            left -= n;
            move(left, n);
        }
    }
    // The bytes before and after the moved samples would otherwise keep their old contents.
    _write_zeros_at(0, to);
    _write_zeros_at(to + length, size - to - length);
    std::error_code error = seek_to(_file.stream(), kHeaderSize + size);
    if (error || (error = end_scratch(_file.stream()))) {
        _file.fail(error);
    }
    _size = size;
}

StagedFile ConvertedWav::finish() {
    // The RIFF size field holds data size + 36 in 32 bits.
    if (_size > 0xFFFFFFFFu - 36) {
        throw WriteError("Não foi possível gravar " + _dest_path +
                         ": áudio grande demais para um arquivo WAV (o limite é de 4 GiB)");
    }
    std::uint8_t header[kHeaderSize];
    // One channel, two bytes per sample.
    fill_wav_header(header, WavFormat{1, 2, _sample_rate}, static_cast<std::uint32_t>(_size), 0);
    // A clip that never spilled gets its file only here, with the header written ahead of the
    // data.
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
    // Ownership of the staged file passes to the caller.
    return std::move(_file);
}

}  // namespace vozelim
