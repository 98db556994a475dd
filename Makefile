# libtesk: kernel support routines, built for 32-bit big-endian PowerPC
# and any other target with a GNU cross toolchain.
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
#   CROSS_COMPILE=...    toolchain prefix (default powerpc-linux-gnu-);
#                        empty builds for the host
#   PORTS=...            further prefixes "make check" tests, each into
#                        $(O)/ports/<triplet> (default, when CROSS_COMPILE
#                        is not set: s390x-linux-gnu- aarch64-linux-gnu-;
#                        otherwise none); PORTS= tests CROSS_COMPILE alone
#   O=dir                output folder, relative or absolute (default obj)
#   V=1                  show the commands
#   COMPILER=clang       build with clang instead of gcc, into $(O)/clang;
#                        "make check" tests both unless COMPILER is given
#   KCXXFLAGS=, KCFLAGS= extra flags for the library's C++ and C sources
#   DESTDIR=, PREFIX=    where "make install" puts the files (/usr/local)
#
# A change of any of them rebuilds what depends on it.  On a Debian
# machine each target installs the packages it needs when run as root
# (the cross toolchain and emulator that the prefix names among them),
# and otherwise says which ones to install.  "make -jN" reaches every sub-make.

include scripts/Makefile.include
include scripts/Makefile.toolchain

ifeq ($(origin COMPILER),command line)
COMPILERS	:= $(COMPILER)
else
COMPILERS	:= gcc clang
endif

# What each step needs, as scripts/need-packages takes it: a command and
# the Debian package that provides it, or a package.  The cross toolchain
# and the emulator follow from each target's prefix.
CHECKED_TARGETS	:= $(CROSS_COMPILE) $(PORTS)
BUILD_NEEDS	:= $(call target_build_needs,$(CROSS_COMPILE)) \
		   $(if $(filter clang,$(COMPILER)),clang:clang)
CHECK_NEEDS	:= $(foreach t,$(CHECKED_TARGETS),$(call target_run_needs,$(t))) \
		   g++:g++ clang:clang libclang-rt-14-dev doctest-dev \
		   pkg-config:pkg-config mandoc:mandoc
BENCH_NEEDS	:= $(call target_run_needs,$(CROSS_COMPILE)) g++:g++ \
		   $(if $(filter clang,$(COMPILER)),clang:clang) \
		   libbenchmark-dev gnuplot:gnuplot-nox

# The checks read each target's object format from scripts/target-facts.
unknown_targets	:= $(strip $(foreach t,$(CHECKED_TARGETS),$(if $(filter no,$(call target_fact,$(t),known)),$(t))))

all: build-deps
	$(Q)$(MAKE) --no-print-directory -C lib/libtesk

install: build-deps
	$(Q)$(MAKE) --no-print-directory -C lib/libtesk install

check: check-deps
	$(Q)$(MAKE) --no-print-directory -C tests check COMPILERS="$(COMPILERS)" \
		PORTS="$(PORTS)"

bench: bench-deps
	$(Q)$(MAKE) --no-print-directory -C bench bench

fuzz: check-deps
	$(Q)$(MAKE) --no-print-directory -C tests fuzz

build-deps:
	$(Q)scripts/need-packages $(BUILD_NEEDS)

check-deps:
ifneq ($(unknown_targets),)
	@echo "make check: scripts/target-facts does not know the target of $(unknown_targets): add its object format there" >&2; exit 1
endif
	$(Q)scripts/need-packages $(CHECK_NEEDS)

bench-deps:
	$(Q)scripts/need-packages $(BENCH_NEEDS)

# Only what the build wrote: O itself goes only when nothing else is left.
clean:
	$(Q)scripts/remove-outputs $(O) $(OUTPUT_DIRS)

.PHONY: all install check bench fuzz clean build-deps check-deps bench-deps
