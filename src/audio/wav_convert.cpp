#include "audio/wav_convert.h"
