# Cross-building for 64-bit ARM (a Raspberry Pi 3, 4 or 5 with a 64-bit system) on Debian,
# with the compilers of crossbuild-essential-arm64 and the arm64 libraries that multiarch
# installs beside the build machine's own (/usr/lib/aarch64-linux-gnu).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "")

# Qt's code generators (moc, rcc, uic) are the build machine's.
set(QT_HOST_PATH /usr CACHE PATH "")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")

# The tests run under user-mode emulation; the arm64 loader and libraries are found where
# multiarch put them.
find_program(VOZELIM_QEMU_AARCH64 qemu-aarch64-static)
if(VOZELIM_QEMU_AARCH64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${VOZELIM_QEMU_AARCH64})
endif()
