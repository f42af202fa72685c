#include <QApplication>
#include <QWidget>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

#include "engines/frame/worker_threads.h"
#include "platform/ui_font.h"
#include "window/app.h"
#include "window/app_services.h"

namespace {

// Nothing is logged: Qt's own diagnostics (a missing sound server, say) stay off the console.
void discard_message(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

int main(int, char**) {
    qInstallMessageHandler(discard_message);
    vozelim::frame::prepare_qt_for_worker_threads();
    // The program reads no command line: Qt gets a fixed one (Qt's entry point on Windows
    // still passes the arguments, hence the unnamed parameters).
    int argc = 1;
    char program_name[] = "vozelim";
    char* argv[] = {program_name, nullptr};
    QApplication application(argc, argv);
    // Lets the desktop match the running window to its installed entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.vozelim.vozelim"));

    auto* root = new QWidget;
    QApplication::setStyle(QStringLiteral("Fusion"));
    vozelim::apply_ui_font();
    new vozelim::App(root, vozelim::default_app_services());
    root->setMinimumSize(820, 560);
    // The loop ends when the window is destroyed, not merely hidden.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(root, &QObject::destroyed, &application, &QCoreApplication::quit);
    root->show();
    const int status = QApplication::exec();

    // The worker threads are detached and may be in the middle of a synthesis: ending at
    // once keeps static destructors from running under them.
    std::fflush(nullptr);
    std::_Exit(status);
}
