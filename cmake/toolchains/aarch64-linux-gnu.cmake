# 64-bit ARM (Debian arm64: Raspberry Pi 3 and later on a 64-bit system).
#   cmake --preset arm64
set(QUORLIN_CROSS_TRIPLET aarch64-linux-gnu)
set(QUORLIN_CROSS_PROCESSOR aarch64)
set(QUORLIN_CROSS_QEMU qemu-aarch64)
set(QUORLIN_DEBIAN_ARCHITECTURE arm64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
