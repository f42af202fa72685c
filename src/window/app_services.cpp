#include "window/app_services.h"

#include "engines/edge_tts_worker.h"
#include "engines/google_tts_worker.h"
#include "engines/tts_worker.h"
#include "window/qt_dialogs.h"

namespace vozelim {
namespace {

template <typename W>
WorkerFactory factory_of() {
    return [](std::shared_ptr<UiEventQueue> ui_events) -> std::unique_ptr<CommandSink> {
        return std::make_unique<W>(std::move(ui_events));
    };
}

}  // namespace

AppServices default_app_services() {
    AppServices services;
    services.local_worker = factory_of<TTSWorker>();
    services.google_worker = factory_of<GoogleTTSWorker>();
    services.edge_worker = factory_of<EdgeTTSWorker>();
    services.sound_player = [] { return make_sound_player(); };
    services.shell = make_shell();
    services.dialogs = std::make_unique<QtDialogs>();
    return services;
}

}  // namespace vozelim
