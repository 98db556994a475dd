# libtesk: kernel support routines, built for 32-bit big-endian PowerPC.
#
#   make                 build obj/lib/libtesk/libtesk.a and libtesk.so
#   make check           run every test suite, on the host and the target
#   make bench           instruction counts on the target, timings on the host
#   make fuzz            run the fuzzer for FUZZ_SECONDS (default 60)
#   make install         install the archive, the shared object, the header,
#                        libtesk.pc and the manual page
#   make clean           remove what the build wrote below O
#
# Variables, as in kernel builds:
#   CROSS_COMPILE=...    toolchain prefix (default powerpc-linux-gnu-)
#   O=dir                output folder, relative or absolute (default obj)
#   V=1                  show the commands
#   COMPILER=clang       build with clang instead of gcc, into $(O)/clang;
#                        "make check" tests both unless COMPILER is given
#   KCXXFLAGS=, KCFLAGS= extra flags for the library's C++ and C sources
#   DESTDIR=, PREFIX=    where "make install" puts the files (/usr/local)
#
# A change of any of them rebuilds what depends on it.  On a Debian
# machine each target installs the packages it needs when run as root, and
# otherwise says which ones to install.  "make -jN" reaches every sub-make.

include scripts/Makefile.include
include scripts/Makefile.toolchain

ifeq ($(origin COMPILER),command line)
COMPILERS	:= $(COMPILER)
else
COMPILERS	:= gcc clang
endif

# Packages for building the library, testing it and measuring it.
CROSS_PACKAGES	:= g++-powerpc-linux-gnu binutils-powerpc-linux-gnu
BUILD_PACKAGES	:= $(CROSS_PACKAGES) $(if $(filter clang,$(COMPILER)),clang)
CHECK_PACKAGES	:= $(CROSS_PACKAGES) g++ clang libclang-rt-14-dev qemu-user \
		   doctest-dev pkg-config mandoc
BENCH_PACKAGES	:= $(CHECK_PACKAGES) libbenchmark-dev

all: build-deps
	$(Q)$(MAKE) --no-print-directory -C lib/libtesk

install: build-deps
	$(Q)$(MAKE) --no-print-directory -C lib/libtesk install

check: check-deps
	$(Q)$(MAKE) --no-print-directory -C tests check COMPILERS="$(COMPILERS)"

bench: bench-deps
	$(Q)$(MAKE) --no-print-directory -C bench bench

fuzz: check-deps
	$(Q)$(MAKE) --no-print-directory -C tests fuzz

build-deps:
	$(Q)scripts/need-packages $(BUILD_PACKAGES)

check-deps:
	$(Q)scripts/need-packages $(CHECK_PACKAGES)

bench-deps:
	$(Q)scripts/need-packages $(BENCH_PACKAGES)

# Only what the build wrote: O itself goes only when nothing else is left.
clean:
	$(Q)scripts/remove-outputs $(O) $(OUTPUT_DIRS)

.PHONY: all install check bench fuzz clean build-deps check-deps bench-deps
