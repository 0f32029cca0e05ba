# What the Debian cross toolchains share; included by the files beside this
# one after they set QUORLIN_CROSS_TRIPLET, QUORLIN_CROSS_PROCESSOR,
# QUORLIN_CROSS_QEMU and QUORLIN_DEBIAN_ARCHITECTURE.
#
# The compilers are Debian's (g++-<triplet>). Libraries for the target come
# from multiarch (libvterm-dev:<arch> and its C library in
# /usr/lib/<triplet>); the program and its tests run on the build machine
# under qemu-user, which finds that same C library through the target's
# loader in /lib. No -L sysroot is given to qemu: pairing the cross
# sysroot's loader with the multiarch C library mixes two builds of glibc.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${QUORLIN_CROSS_PROCESSOR})
set(CMAKE_LIBRARY_ARCHITECTURE ${QUORLIN_CROSS_TRIPLET})

set(CMAKE_C_COMPILER ${QUORLIN_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${QUORLIN_CROSS_TRIPLET}-g++)

find_program(QUORLIN_QEMU ${QUORLIN_CROSS_QEMU} PATHS /usr/bin NO_CMAKE_FIND_ROOT_PATH)
if(QUORLIN_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORLIN_QEMU})
endif()

# Headers and libraries of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${QUORLIN_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# pkg-config reads the target's .pc files, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${QUORLIN_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${QUORLIN_DEBIAN_ARCHITECTURE})
