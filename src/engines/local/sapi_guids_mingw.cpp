// mingw-w64's libsapi.a declares but does not define the format id of a wave stream
// (Microsoft's sapi.lib does), so the MinGW build carries its value.
#include <windows.h>

#include <sapi.h>

extern "C" const GUID SPDFID_WaveFormatEx = {
    0xc31adbae, 0x527f, 0x4ff5, {0xa2, 0x30, 0xf6, 0x2b, 0xb6, 0x1f, 0xf7, 0x0c}};
