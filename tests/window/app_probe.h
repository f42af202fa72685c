#pragma once

#include <string>

#include "window/app.h"

namespace vozelim::test {

// The window's steps that tests call directly rather than through a widget.
struct AppProbe {
    static std::string voice_id(const App& app) { return app._get_voice_id(); }
    static std::string language_code(const App& app) { return app._get_language_code(); }
    static void play_audio(App& app, const std::string& path) { app._play_audio(path); }
    // One pump tick.
    static void poll_events(App& app) { app._poll_events(); }
    static void choose_folder(App& app) { app._choose_folder(); }
};

}  // namespace vozelim::test
