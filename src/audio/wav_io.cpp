#include "audio/wav_io.h"
