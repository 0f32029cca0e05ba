# GoogleTest as GTest::gtest and GTest::gtest_main.
#
# A native build takes the system's (libgtest-dev). A cross build compiles it
# for the target from Debian's source package (googletest, in
# /usr/src/googletest), since the system's libraries are the build machine's.
if(CMAKE_CROSSCOMPILING)
  set(QUORLIN_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources for a cross build")
  if(NOT EXISTS ${QUORLIN_GOOGLETEST_SOURCE}/googletest/CMakeLists.txt)
    message(FATAL_ERROR "no GoogleTest sources in ${QUORLIN_GOOGLETEST_SOURCE} (package googletest)")
  endif()
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  if(WIN32)
    # The tests are single-threaded; mingw's threads are not needed.
    set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  endif()
  add_subdirectory(${QUORLIN_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # Built with its own flags: its warnings are not ours to fix.
  set_target_properties(gtest gtest_main PROPERTIES COMPILE_OPTIONS -w)
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
else()
  find_package(GTest REQUIRED)
endif()
