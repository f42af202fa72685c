/*
 * POSIX builds never run under wine, so this is always false.
 */
#include "support/wine.h"

namespace vozelim::test {

bool under_wine() {
    return false;
}

}  // namespace vozelim::test
