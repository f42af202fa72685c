#include "window/app_services.h"

#include <QDir>
#include <QStandardPaths>

#include "engines/edge/edge_tts_worker.h"
#include "engines/google/google_tts_worker.h"
#include "engines/local/tts_worker.h"
#include "window/qt_dialogs.h"

namespace vozelim {
namespace {

template <typename W>
WorkerFactory factory_of() {
    return [](std::shared_ptr<engines::UiEventQueue> ui_events)
               -> std::unique_ptr<frame::CommandSink> {
        return std::make_unique<W>(std::move(ui_events));
    };
}

}  // namespace

AppServices default_app_services() {
    AppServices services;
    services.local_worker = factory_of<local::TTSWorker>();
    services.google_worker = factory_of<google::GoogleTTSWorker>();
    services.edge_worker = factory_of<edge::EdgeTTSWorker>();
    services.sound_player = [] { return make_sound_player(); };
    services.shell = make_shell();
    services.dialogs = std::make_unique<QtDialogs>();
    services.dictionary_path = QDir::toNativeSeparators(QStandardPaths::writableLocation(
                                                            QStandardPaths::GenericConfigLocation) +
                                                        QStringLiteral("/vozelim/dicionario.tsv"))
                                   .toStdString();
    return services;
}

}  // namespace vozelim
