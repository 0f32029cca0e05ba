# What the end-to-end tests need of the machine they run on, found once here.
#
#   QUORLIN_TEST_EMULATOR        how to start the program the end-to-end tests
#                                run, as a list: empty on a native build; under
#                                qemu-user the emulator, told to keep
#                                LD_PRELOAD to itself; for the Windows program
#                                the wine-run command the preset names
#   QUORLIN_FAKETIME_LIBRARY     the build machine's libfaketime (package
#                                faketime), preloaded into the program or, on a
#                                cross build, into qemu, which then reads the
#                                frozen clock for the program
#   QUORLIN_DEBIAN_ARCHITECTURE  the architecture of the Debian package

if(CMAKE_CROSSCOMPILING)
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    message(FATAL_ERROR "a cross build's tests need an emulator (package qemu-user or wine)")
  endif()
  # A Windows build runs its unit tests only, through wine-run.
  if(NOT WIN32 AND NOT QUORLIN_TEST_EMULATOR)
    set(QUORLIN_TEST_EMULATOR ${CMAKE_CROSSCOMPILING_EMULATOR} -U LD_PRELOAD)
  endif()
  # The build machine's own multiarch directory, not the target's.
  execute_process(COMMAND dpkg-architecture -qDEB_BUILD_MULTIARCH
                  OUTPUT_VARIABLE build_multiarch OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT QUORLIN_DEBIAN_ARCHITECTURE)
    set(QUORLIN_DEBIAN_ARCHITECTURE ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
  endif()
else()
  set(build_multiarch ${CMAKE_LIBRARY_ARCHITECTURE})
  execute_process(COMMAND dpkg --print-architecture
                  OUTPUT_VARIABLE QUORLIN_DEBIAN_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()

find_file(QUORLIN_FAKETIME_LIBRARY libfaketime.so.1
          PATHS /usr/lib/${build_multiarch}/faketime /usr/lib/faketime
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT QUORLIN_FAKETIME_LIBRARY)
  message(WARNING "libfaketime is not installed (package faketime): the end-to-end tests will skip")
  set(QUORLIN_FAKETIME_LIBRARY "")
endif()

# The same command as words on one line, for the shell scripts.
list(JOIN QUORLIN_TEST_EMULATOR " " emulator_words)
