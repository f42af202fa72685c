# Cross-building for a Raspberry Pi on Debian, with the compilers of crossbuild-essential-<arch>
# and the libraries that multiarch installs beside the build machine's own:
#   -DVOZELIM_CROSS_TRIPLET=aarch64-linux-gnu     arm64, a Pi 3, 4 or 5 with a 64-bit system
#   -DVOZELIM_CROSS_TRIPLET=arm-linux-gnueabihf   armhf, 32-bit Raspberry Pi OS
# CMake reads this file again for each of its compiler checks, which see only the variables
# named here.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VOZELIM_CROSS_TRIPLET)
if(NOT VOZELIM_CROSS_TRIPLET)
    message(FATAL_ERROR "Set VOZELIM_CROSS_TRIPLET (aarch64-linux-gnu or arm-linux-gnueabihf)")
endif()
string(REGEX MATCH "^[^-]+" vozelim_cross_cpu "${VOZELIM_CROSS_TRIPLET}")

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${vozelim_cross_cpu})
set(CMAKE_LIBRARY_ARCHITECTURE ${VOZELIM_CROSS_TRIPLET})
set(CMAKE_C_COMPILER ${VOZELIM_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VOZELIM_CROSS_TRIPLET}-g++)
set(PKG_CONFIG_EXECUTABLE ${VOZELIM_CROSS_TRIPLET}-pkg-config CACHE FILEPATH "")

# Qt's code generators (moc, rcc, uic) are the build machine's.
set(QT_HOST_PATH /usr CACHE PATH "")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")

# The tests run under user-mode emulation (qemu-aarch64-static, qemu-arm-static); the loader
# and libraries are found where multiarch put them.
find_program(VOZELIM_QEMU qemu-${vozelim_cross_cpu}-static)
if(VOZELIM_QEMU)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${VOZELIM_QEMU})
endif()
