#include "audio/mp3_decoder.h"
