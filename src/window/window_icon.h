#pragma once

#include <QIcon>

namespace vozelim {

// The program's icon at every size drawn for it, the same the desktop's menus show.
QIcon window_icon();

}  // namespace vozelim
