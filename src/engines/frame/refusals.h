#pragma once

namespace vozelim::frame {

// What every worker answers to a request it cannot take up.
inline constexpr char kEmptyText[] = "Texto vazio";
inline constexpr char kInvalidTempPath[] = "Caminho temporário inválido";

}  // namespace vozelim::frame
