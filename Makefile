# libtesk: kernel support routines, built for 32-bit big-endian PowerPC.
#
#   make                 build obj/lib/libtesk/libtesk.a
#   make check           run every test suite, on the host and the target
#   make bench           instruction counts on the target, timings on the host
#   make clean           remove the output folder
#
# Variables, as in kernel builds:
#   CROSS_COMPILE=...    toolchain prefix (default powerpc-linux-gnu-)
#   O=dir                output folder (default obj)
#   V=1                  show the commands
#
# On a Debian machine the build installs the packages it needs when run as
# root, and otherwise says which ones to install.

CROSS_COMPILE	?= powerpc-linux-gnu-
O		?= obj
override O	:= $(abspath $(O))
export CROSS_COMPILE O V

# Packages for building the library, and for testing it.
BUILD_PACKAGES	:= g++-powerpc-linux-gnu binutils-powerpc-linux-gnu
CHECK_PACKAGES	:= $(BUILD_PACKAGES) g++ qemu-user doctest-dev
BENCH_PACKAGES	:= $(CHECK_PACKAGES) libbenchmark-dev

SUBMAKE		:= $(MAKE) --no-print-directory
include scripts/Makefile.include

all: build-deps
	$(Q)$(SUBMAKE) -C lib/libtesk

check: check-deps all
	$(Q)$(SUBMAKE) -C tests check

bench: bench-deps all
	$(Q)$(SUBMAKE) -C bench bench

build-deps:
	@scripts/need-packages $(BUILD_PACKAGES)

check-deps:
	@scripts/need-packages $(CHECK_PACKAGES)

bench-deps:
	@scripts/need-packages $(BENCH_PACKAGES)

clean:
	rm -rf $(O)

.PHONY: all check bench clean build-deps check-deps bench-deps
