/*
 * Turns a std::error_code into a short Portuguese phrase for messages about files and streams.
 * Both overloads end in the error_code one, which reduces any category to an errno value and looks
 * that up in a fixed table. A value with no entry, or a code that maps to none, falls back to a
 * text carrying the code's own number.
 */
#include "common/system_error.h"

#include <cerrno>

namespace vozelim {
namespace {

// Texts for the errno values that files, folders and the streams a program writes to can
// meet; nullptr for any other.
const char* text_for_errno(int value) {
    switch (value) {
        case ENOSPC:
            return "não há espaço livre no disco";
#ifdef EDQUOT
        // Guarded because not every platform defines EDQUOT.
        case EDQUOT:
            return "a cota de disco do usuário se esgotou";
#endif
        // EACCES and EPERM share one text, as do ENXIO and ENODEV below.
        case EACCES:
        case EPERM:
            return "permissão negada";
        case ENOENT:
            return "arquivo ou pasta não encontrado";
        case EROFS:
            return "o sistema de arquivos é somente leitura";
        case EMFILE:
            return "arquivos abertos demais neste programa";
        case ENFILE:
            return "arquivos abertos demais no sistema";
        case EIO:
            return "erro de entrada e saída no disco";
        case ENAMETOOLONG:
            return "nome de arquivo longo demais";
        case EEXIST:
            return "o arquivo já existe";
        case EISDIR:
            return "é uma pasta, não um arquivo";
        case ENOTDIR:
            return "uma parte do caminho não é uma pasta";
        case ENOTEMPTY:
            return "a pasta não está vazia";
        case ELOOP:
            return "links simbólicos demais no caminho";
        case EXDEV:
            return "origem e destino estão em sistemas de arquivos diferentes";
        case EFBIG:
            return "arquivo grande demais";
        case EBUSY:
            return "o arquivo ou dispositivo está ocupado";
        case ETXTBSY:
            return "o arquivo está em uso";
        case EINVAL:
            return "argumento ou nome inválido";
        case ENOMEM:
            return "memória insuficiente";
        case EAGAIN:
            return "recurso temporariamente indisponível";
        case EINTR:
            return "operação interrompida";
        case EPIPE:
            return "a saída foi fechada do outro lado";
        case EBADF:
            return "descritor de arquivo inválido";
        case ENXIO:
        case ENODEV:
            return "dispositivo não encontrado";
        case ENOTSUP:
            return "operação não suportada";
        case ETIMEDOUT:
            return "tempo esgotado";
        default:
            return nullptr;
    }
}

}  // namespace

std::string system_error_text(const std::error_code& error) {
    int errno_value = 0;
    if (error.category() == std::generic_category()) {
        errno_value = error.value();
    } else if (error.category() == std::system_category()) {
        // System codes go through the platform's own mapping, which yields 0 for a code it cannot
        // place.
        errno_value = errno_for_system_error(error.value());
    } else if (const std::error_condition condition = error.default_error_condition();
               condition.category() == std::generic_category()) {
        // Any other category counts only when its default condition is generic; otherwise
        // errno_value stays 0 and the table finds nothing.
        errno_value = condition.value();
    }
    if (const char* text = text_for_errno(errno_value)) {
        return text;
    }
    // The number shown is error.value() in its own category, so a Windows code 1234 with no
    // mapping gives "erro do sistema (código 1234)".
    return "erro do sistema (código " + std::to_string(error.value()) + ")";
}

std::string system_error_text(int errno_value) {
    // Wrapped as a generic code so it takes the first branch above.
    return system_error_text(std::error_code(errno_value, std::generic_category()));
}

}  // namespace vozelim
