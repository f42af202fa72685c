/*
 * Test entry point: sets up GoogleMock and Qt for worker threads, then creates the application
 * object (a QApplication in GUI test builds) before running every test.
 */
#include <gmock/gmock.h>

#include "engines/frame/worker_threads.h"

#ifdef VOZELIM_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleMock(&argc, argv);
    vozelim::frame::prepare_qt_for_worker_threads();
    // No test may need a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
