#pragma once

namespace vozelim {

// Gives the application the platform's interface font, with fallbacks that draw the emoji
// of the labels. Called once the application object exists.
void apply_ui_font();

}  // namespace vozelim
