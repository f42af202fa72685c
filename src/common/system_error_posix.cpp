#include "common/system_error.h"

namespace vozelim {

// The system's own codes are errno values here.
int errno_for_system_error(int code) {
    return code;
}

}  // namespace vozelim
