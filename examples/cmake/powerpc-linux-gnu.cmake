# SPDX-License-Identifier: ISC
#
# CMake's toolchain file for 32-bit big-endian PowerPC Linux, with
# Debian's cross compilers (gcc-powerpc-linux-gnu, g++-powerpc-linux-gnu)
# and the system root that their packages install.  The root of an
# install to search, such as a DESTDIR, is given on the command line:
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=powerpc-linux-gnu.cmake -DCMAKE_FIND_ROOT_PATH=$HOME/ppc-root ...

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR powerpc)
set(CMAKE_C_COMPILER powerpc-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER powerpc-linux-gnu-g++)

# Headers, libraries and packages come from the roots alone, after those
# of the command line the target's own; programs run here from the host's.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/powerpc-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
