#include "audio/file_io.h"
