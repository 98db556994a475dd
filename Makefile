# libtesk: kernel support routines, built for 32-bit big-endian PowerPC.
#
#   make                 build obj/lib/libtesk/libtesk.a
#   make check           run every test suite, on the host and the target
#   make bench           instruction counts on the target, timings on the host
#   make fuzz            run the fuzzer for FUZZ_SECONDS (default 60)
#   make install         install libtesk.a, libtesk.h and libtesk.pc
#   make clean           remove the output folder
#
# Variables, as in kernel builds:
#   CROSS_COMPILE=...    toolchain prefix (default powerpc-linux-gnu-)
#   O=dir                output folder (default obj)
#   V=1                  show the commands
#   COMPILER=clang       build with clang instead of gcc, into $(O)/clang;
#                        "make check" tests both unless COMPILER is given
#   DESTDIR=, PREFIX=    where "make install" puts the files (/usr/local)
#
# On a Debian machine each target installs the packages it needs when run
# as root, and otherwise says which ones to install.

CROSS_COMPILE	?= powerpc-linux-gnu-
O		?= obj
override O	:= $(abspath $(O))
COMPILER	?= gcc
ifeq ($(origin COMPILER),command line)
COMPILERS	:= $(COMPILER)
else
COMPILERS	:= gcc clang
endif
export CROSS_COMPILE O V COMPILERS

include scripts/Makefile.include
SUBMAKE		:= $(MAKE) --no-print-directory
LIBMAKE		:= $(SUBMAKE) -C lib/libtesk COMPILER=$(COMPILER) \
		   O=$(call compiler_O,$(COMPILER))

# Packages for building the library, testing it and measuring it.
CROSS_PACKAGES	:= g++-powerpc-linux-gnu binutils-powerpc-linux-gnu
BUILD_PACKAGES	:= $(CROSS_PACKAGES) $(if $(filter clang,$(COMPILER)),clang)
CHECK_PACKAGES	:= $(CROSS_PACKAGES) g++ clang libclang-rt-14-dev qemu-user \
		   doctest-dev pkg-config
BENCH_PACKAGES	:= $(CHECK_PACKAGES) libbenchmark-dev

all: build-deps
	$(Q)$(LIBMAKE)

install: build-deps
	$(Q)$(LIBMAKE) install

check: check-deps
	$(Q)$(SUBMAKE) -C tests check

bench: bench-deps
	$(Q)$(SUBMAKE) -C bench bench

fuzz: check-deps
	$(Q)$(SUBMAKE) -C tests fuzz

build-deps:
	@scripts/need-packages $(BUILD_PACKAGES)

check-deps:
	@scripts/need-packages $(CHECK_PACKAGES)

bench-deps:
	@scripts/need-packages $(BENCH_PACKAGES)

clean:
	rm -rf $(O)

.PHONY: all install check bench fuzz clean build-deps check-deps bench-deps
