#include "engines/tts_worker.h"
