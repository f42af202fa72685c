#include "platform/ui_font.h"

namespace vozelim {

// The desktop's own font settings already choose the font and its emoji fallback.
void apply_ui_font() {}

}  // namespace vozelim
