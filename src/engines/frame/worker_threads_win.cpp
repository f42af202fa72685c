#include <QByteArray>
#include <QtGlobal>

#include "engines/frame/worker_threads.h"

namespace vozelim::frame {

// QRegularExpression keeps a thread_local JIT stack per thread (QWebSocket's handshake
// matches one on the Edge worker's thread). With mingw's emulated TLS the thread's TLS block
// is freed before that object's destructor runs, which then frees a stale pointer as the
// thread ends. Without the JIT, Qt makes no such object; the interpreter is fast enough for
// the few short headers matched.
void prepare_qt_for_worker_threads() {
    if (!qEnvironmentVariableIsSet("QT_ENABLE_REGEXP_JIT"))
        qputenv("QT_ENABLE_REGEXP_JIT", QByteArray("0"));
}

}  // namespace vozelim::frame
