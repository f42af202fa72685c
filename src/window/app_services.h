#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engines/frame/worker.h"
#include "engines/ui_event.h"
#include "platform/shell.h"
#include "platform/sound_player.h"
#include "window/dialogs.h"

namespace vozelim {

using WorkerFactory =
    std::function<std::unique_ptr<frame::CommandSink>(std::shared_ptr<engines::UiEventQueue>)>;

// What the window talks to; the program wires the real ones, tests pass fakes.
struct AppServices {
    WorkerFactory local_worker;
    WorkerFactory google_worker;
    WorkerFactory edge_worker;
    // Made at the first preview: the platform player may load a media stack, which the
    // start-up does not need.
    std::function<std::unique_ptr<SoundPlayer>()> sound_player;
    std::unique_ptr<Shell> shell;
    std::unique_ptr<Dialogs> dialogs;
    int preview_cleanup_ms = 120000;
    // The operator's pronunciation dictionary, read for each request of radio text when it
    // exists; empty for none. The window never writes it.
    std::string dictionary_path;
};

// The real workers, the platform's player and shell, and Qt's dialogs.
AppServices default_app_services();

}  // namespace vozelim
