# 32-bit ARM with hardware floating point (Debian armhf: Raspberry Pi OS
# 32-bit, Raspberry Pi 2 and later).
#   cmake --preset armhf
set(QUORLIN_CROSS_TRIPLET arm-linux-gnueabihf)
set(QUORLIN_CROSS_PROCESSOR armv7l)
set(QUORLIN_CROSS_QEMU qemu-arm)
set(QUORLIN_DEBIAN_ARCHITECTURE armhf)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
