/*
 * Builds the window's controller: it makes three workers that share one event queue, fills the
 * window, and then drains that queue on the GUI thread. Each event handler and each user action
 * runs inside a catch-all, so a failure ends as an "Erro interno" status line. Closing the window
 * is intercepted to remove temporary files and tell the workers to quit before the window is
 * deleted.
 */
#include "window/app.h"

#include <QCloseEvent>
#include <QDir>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "window/window_icon.h"

namespace vozelim {
namespace {

// Runs `step`: the description of its failure when it fails, nothing when it does not.
std::optional<std::string> failure_of(const std::function<void()>& step) {
    // A non-standard exception gives an empty description, so the status line then shows only its
    // prefix.
    try {
        step();
    } catch (const std::exception& e) {
        return std::string(e.what());
    } catch (...) {
        return std::string();
    }
    return std::nullopt;
}

}  // namespace

App::App(QWidget* root_window, AppServices services)
    : QObject(root_window), _services(std::move(services)), root(root_window) {
    root->setWindowTitle(QStringLiteral("Vozelim - por Equipe Vozelim"));
    root->setWindowIcon(window_icon());
    ui_events = std::make_shared<engines::UiEventQueue>();
    // Each worker is given the same queue, so one pump serves all three.
    worker = _services.local_worker(ui_events);
    google_worker = _services.google_worker(ui_events);
    edge_worker = _services.edge_worker(ui_events);
    for (const auto& profile : AUDIO_PROFILES)
        profile_map.emplace(profile.label, profile);
    out_dir_var.set(QDir::toNativeSeparators(QDir::currentPath()).toStdString());
    _build_ui();
    _bind_events();
    // Later provider changes switch through _run_action, so a failure lands in the status line;
    // the first switch below is called directly, outside that guard.
    provider_var.observe([this] { _run_action([this] { _switch_provider(provider_var.get()); }); });
    _switch_provider(kLocalProvider);
    // Single-shot, and restarted at the end of each _poll_events, so the 100 ms wait counts from
    // the end of one pass.
    _pump.setSingleShot(true);
    connect(&_pump, &QTimer::timeout, this, &App::_poll_events);
    _pump.start(100);
}

App::~App() = default;

void App::_bind_events() {
    root->installEventFilter(this);
}

bool App::eventFilter(QObject* watched, QEvent* event) {
    if (watched == root && event->type() == QEvent::Close) {
        event->accept();
        // The close is accepted and handled here; returning true keeps the default handling from
        // running, and _on_close deletes the window later.
        _on_close();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void App::_on_close() {
    // Nothing will be done with them once the window is gone.
    _remove_temporary_files();
    try {
        worker->submit("quit");
        google_worker->submit("quit");
        edge_worker->submit("quit");
    } catch (...) {
        // The window goes away all the same; the workers die with the process.
    }
    // deleteLater lets the close event finish before the window, and with it this child
    // controller, is destroyed.
    root->deleteLater();
}

void App::_poll_events() {
    // Drains every event queued so far; a failing handler ends only its own event, and the loop
    // goes on with the next one.
    while (auto event = ui_events->try_pop()) {
        if (const auto failure = failure_of([&] { _handle_event(*event); })) {
            try {
                _set_busy(false);
            } catch (...) {
                // The status line below still tells what went wrong.
            }
            status_var.set("Erro interno: " + *failure);
        }
    }
    _pump.start(100);
}

void App::_handle_event(const engines::UiEvent& event) {
    std::visit(
        [this, &event](const auto& typed) {
            using Event = std::decay_t<decltype(typed)>;
            // Events of any other type are ignored.
            if constexpr (std::is_same_v<Event, frame::FatalEvent>)
                _on_fatal(typed);
            else if constexpr (std::is_same_v<Event, google::GoogleErrorEvent>)
                _on_google_error(typed);
            else if constexpr (frame::kIsVoiceList<Event>)
                _show_voice_list(event);
            else if constexpr (frame::kAnswersRequest<Event>)
                _on_answer(event);
        },
        event);
}

void App::_run_action(const std::function<void()>& action) {
    if (const auto failure = failure_of(action))
        status_var.set("Erro interno: " + *failure);
}

}  // namespace vozelim
