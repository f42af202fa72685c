/*
 * Builds the production AppServices: one worker factory per provider, a lazy sound-player factory,
 * the platform shell, Qt dialogs and the dictionary path. Each factory captures only its Provider
 * and creates a worker from the provider table, with default WorkerSettings, once the window hands
 * it the UI event queue.
 */
#include "window/app_services.h"

#include <QDir>
#include <QStandardPaths>

#include "session/providers.h"
#include "window/qt_dialogs.h"

namespace vozelim {
namespace {

// The provider's real worker, connecting to the services themselves.
WorkerFactory factory_of(Provider provider) {
    return [provider](std::shared_ptr<engines::UiEventQueue> ui_events) {
        return provider_row(provider).make_worker(std::move(ui_events), WorkerSettings{});
    };
}

}  // namespace

AppServices default_app_services() {
    AppServices services;
    services.local_worker = factory_of(Provider::Local);
    services.google_worker = factory_of(Provider::Google);
    services.edge_worker = factory_of(Provider::Edge);
    services.sound_player = [] { return make_sound_player(); };
    services.shell = make_shell();
    services.dialogs = std::make_unique<QtDialogs>();
    // For example, this is ~/.config/vozelim/dicionario.tsv on Linux, with separators converted to
    // the platform's own.
    services.dictionary_path = QDir::toNativeSeparators(QStandardPaths::writableLocation(
                                                            QStandardPaths::GenericConfigLocation) +
                                                        QStringLiteral("/vozelim/dicionario.tsv"))
                                   .toStdString();
    return services;
}

}  // namespace vozelim
