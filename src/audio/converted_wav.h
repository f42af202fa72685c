#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "audio/staged_file.h"

namespace vozelim {

// The samples of a 16-bit mono WAV file being made, and the passes over them that need the
// whole (normalising, rounding, the edits at the ends). Kept in memory while they are few,
// as a clip's are; beyond that in the staged file itself, after room for its header, so
// that memory stays flat however long the audio is. The folder of the destination is
// created, and the file staged, only once that is needed.
class ConvertedWav {
  public:
    // Up to `memory_limit` bytes are kept in memory: far more than a clip, far less than a
    // long text.
    static constexpr std::size_t kMemoryLimit = 32 * 1024 * 1024;
    ConvertedWav(std::string dest_path, int sample_rate, std::size_t memory_limit = kMemoryLimit);

    // Makes room for `size` bytes in memory when they will be kept there, so that a clip's
    // samples are not copied again and again as they grow.
    void reserve(std::uint64_t size);

    // Appends bytes: 16-bit little-endian samples, or any intermediate form that a later
    // rewrite() turns into them. Throws WriteError.
    void append(const void* bytes, std::size_t size);
    void append_pcm16(const std::int16_t* samples, std::size_t count);

    // Rewrites what was appended, run by run and in place: `rewrite_run` turns `count` units
    // of `in_unit` bytes into as many of `out_unit` bytes (no more than `in_unit`).
    using RewriteRun =
        std::function<void(const std::uint8_t* in, std::size_t count, std::uint8_t* out)>;
    void rewrite(std::size_t in_unit, std::size_t out_unit, const RewriteRun& rewrite_run);

    // The samples appended so far (once they are 16-bit).
    std::uint64_t sample_count() const { return _size / 2; }

    // Hands the samples over run by run, from the first on, or from the last run back to
    // the first, until `take` returns false. `take` gets a run in order and the index of
    // its first sample.
    using SampleRun =
        std::function<bool(const std::int16_t* samples, std::size_t count, std::uint64_t first)>;
    void read_pcm16_runs(bool backwards, const SampleRun& take);

    // Keeps only the samples from `begin` up to `end`, with `zeros_before` silent samples
    // ahead of them and `zeros_after` behind; they are moved in place, run by run.
    void reframe(std::uint64_t begin, std::uint64_t end, std::uint64_t zeros_before,
                 std::uint64_t zeros_after);

    // The file, staged beside its destination with its header. Throws WriteError.
    StagedFile finish();

  private:
    void _spill();
    void _read_at(std::uint64_t offset, void* out, std::size_t size);
    void _write_at(std::uint64_t offset, const void* data, std::size_t size);
    void _write_zeros_at(std::uint64_t offset, std::uint64_t size);

    std::string _dest_path;
    int _sample_rate;
    std::size_t _memory_limit;
    std::vector<std::uint8_t> _memory;  // the data while it is kept in memory
    StagedFile _file;                   // the data after the header, once spilled
    std::uint64_t _size = 0;            // the bytes of data
};

}  // namespace vozelim
