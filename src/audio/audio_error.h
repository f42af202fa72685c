#pragma once

#include <stdexcept>

namespace vozelim {

// Every failure of the audio layer: reading, converting and writing files. what() is a
// UTF-8 description that names the file.
class WavError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A file, or its folder, that could not be written or put in place. Its description stands
// on its own ("Não foi possível gravar {arquivo}: {motivo}"): the conversion itself went
// well.
class WriteError : public WavError {
  public:
    using WavError::WavError;
};

}  // namespace vozelim
