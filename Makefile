# SPDX-License-Identifier: ISC
# libtesk: kernel support routines, built for 32-bit big-endian PowerPC
# and any other target with a GNU cross toolchain.  "make help" lists the
# targets and variables.

include scripts/Makefile.include
include scripts/Makefile.toolchain
include lib/libtesk/libtesk.mk

ifneq ($(filter command line,$(origin COMPILER))$(LLVM),)
COMPILERS	:= $(COMPILER)
else
COMPILERS	:= gcc clang
endif

# The prover's compiler and libraries, which the checks need too.
PROVE_NEEDS	:= g++:g++ libz3-dev libcapstone-dev libelf-dev

# What each step needs, as scripts/need-packages takes it: a command and
# the Debian package that provides it, or a package.  The cross toolchain
# and the emulator follow from each target's prefix.  The bare kernels of
# 32-bit PowerPC need qemu-system-ppc, and the debugger's session
# gdb-multiarch, which root installs; for another user, who cannot,
# their suites are skipped.
BUILD_NEEDS	:= $(call target_build_needs,$(CROSS_COMPILE)) \
		   $(if $(filter clang,$(COMPILER)),clang:clang)
ppc32_main	:= $(filter powerpc-%,$(TARGET_TRIPLET))
as_root		:= $(filter 0,$(shell id -u))
run_needs	= $(call target_run_needs,$(call triplet_prefix,$(1)),$(call target_qemu,$(1)))
CHECK_NEEDS	:= $(foreach t,$(TARGET_TRIPLETS),$(call run_needs,$(t))) \
		   g++:g++ clang:clang $(CLANG_RT_PACKAGE) doctest-dev \
		   pkg-config:pkg-config mandoc:mandoc faketime:faketime cmake:cmake \
		   $(if $(and $(ppc32_main),$(as_root)),qemu-system-ppc:qemu-system-ppc \
			gdb-multiarch:gdb-multiarch) \
		   $(if $(ppc32_main),$(PROVE_NEEDS) patch:patch)
BENCH_NEEDS	:= $(call target_run_needs,$(CROSS_COMPILE),$(COUNT_QEMU)) g++:g++ \
		   $(if $(filter clang,$(COMPILER)),clang:clang) \
		   libbenchmark-dev gnuplot:gnuplot-nox

all: build-deps
	$(call submake,lib/libtesk)

install: build-deps
	$(call submake,lib/libtesk,install)

uninstall:
	$(call submake,lib/libtesk,uninstall)

# The suites run side by side on every core, unless -j says how many
# (-j1: one at a time); so does the build of the prover.
CHECK_JOBS	= $(if $(filter -j%,$(MAKEFLAGS)),,-j$(shell nproc 2>/dev/null || echo 2))

# One check at a time in O: it holds a lock on the folder through a
# descriptor that each of its processes inherits, so that a second one
# refuses at once, and a check that was killed leaves no lock once the
# last of its processes has ended.  scripts/group ends all of them when
# make ends, or begins to, whatever stops it.
check:
	+$(Q)exec 9< $(O); flock -n 9 || { echo "make check: $(check_running)" >&2; exit 1; }; \
		exec scripts/group $(MAKE) --no-print-directory check-locked
check_running	= a check is running in $(O): wait for it to end, or give another O

check-locked: check-deps
	+$(Q)exec $(MAKE) --no-print-directory -C tests check COMPILERS="$(COMPILERS)" $(CHECK_JOBS)

bench: bench-deps
	$(call submake,bench,bench)

# The results of "make bench" below O, and their row in bench/results.md.
bench-results: bench-deps
	$(call submake,bench,results)

fuzz: fuzz-deps
	$(call submake,tests,fuzz)

# The proof of the gcc and the clang build, one line per object.
prove: prove-deps
	$(call submake,tests/prove,prove $(CHECK_JOBS))

build-deps:
	$(Q)scripts/need-packages $(BUILD_NEEDS)

# Each target's emulator must run its programs before any suite counts
# on it.
check-deps:
	$(Q)scripts/need-packages $(CHECK_NEEDS)
	$(Q)scripts/check-emulators $(O)/tests/host/results/emulators.work \
		$(foreach t,$(TARGET_TRIPLETS),$(call emulated,$(t)))
emulated	= $(if $(call target_qemu,$(1)),'$(call triplet_prefix,$(1))' '$(call target_qemu,$(1))')

fuzz-deps:
	$(Q)scripts/need-packages clang:clang $(CLANG_RT_PACKAGE)

prove-deps:
	$(Q)scripts/need-packages $(call target_build_needs,$(CROSS_COMPILE)) clang:clang $(PROVE_NEEDS)

bench-deps:
	$(Q)scripts/need-packages $(BENCH_NEEDS)
	$(Q)scripts/check-emulators $(O)/bench/emulators '$(CROSS_COMPILE)' '$(COUNT_QEMU)'

# The release tarball, libtesk-VERSION.tar.gz below O: what git tracks
# in the last commit, as "git archive" lays it out, the same bytes from
# any checkout at any time (names sorted as git sorts them, owner root,
# times of the commit, gzip -n), named after the version that commit
# holds, with MANIFEST, the list of its files, which an unpacked release
# reads where a checkout asks git.  git and gzip are steps of their own,
# so that a failure of either fails the command.  Only "make dist" asks
# git.
ifneq ($(filter dist,$(MAKECMDGOALS)),)
DIST_COMMIT	:= $(shell git -C $(srctree) rev-parse --verify -q HEAD 2>/dev/null)
ifeq ($(DIST_COMMIT),)
$(error make dist packs the last commit, and git gives none for $(srctree): $(shell \
	git -C $(srctree) rev-parse --verify HEAD 2>&1 | head -n 1))
endif
DIST_VERSION	:= $(shell $(srctree)/scripts/version --commit $(srctree) $(DIST_COMMIT) 2> /dev/null)
ifeq ($(DIST_VERSION),)
$(error make dist: $(shell $(srctree)/scripts/version --commit $(srctree) $(DIST_COMMIT) 2>&1))
endif
DIST		:= libtesk-$(DIST_VERSION)
DIST_CHANGED	:= $(shell git -C $(srctree) status --porcelain --untracked-files=no | cut -c 4-)
endif
quiet_cmd_dist	= DIST    $(call shortname,$@)  [$(DIST_COMMIT)]
cmd_dist	= mkdir -p $@.d; \
		  git -C $(srctree) ls-tree -r --name-only $(DIST_COMMIT) > $@.d/list; \
		  echo MANIFEST >> $@.d/list; \
		  LC_ALL=C sort $@.d/list > $@.d/MANIFEST; \
		  git -C $(srctree) archive --format=tar --prefix=$(DIST)/ --add-file=$@.d/MANIFEST \
			-o $@.tar $(DIST_COMMIT); \
		  gzip -n -9 -c $@.tar > $@; \
		  rm -rf $@.tar $@.d
made_dist	= $@.tar $@.d

dist: $(O)/$(DIST).tar.gz
	$(if $(DIST_CHANGED),$(Q)echo "make dist: $(dist_changed)" >&2)
dist_changed	= $(DIST).tar.gz holds the last commit$(comma) $(DIST_COMMIT)$(comma) \
		  and these files of the tree differ from it: $(DIST_CHANGED)

$(O)/$(DIST).tar.gz: FORCE
	$(call if_changed,dist)
$(call include_cmds,$(O)/$(DIST).tar.gz)

# What the build wrote below O, as its .cmd files name it.
clean:
	$(Q)scripts/clean $(O)

help:
	@sed -n '/^# --- help/,/^# --- end/{/^# ---/d;s/^# \{0,1\}//;p}' $(firstword $(MAKEFILE_LIST))

.PHONY: all install uninstall dist check check-locked bench bench-results fuzz prove clean help \
	build-deps check-deps fuzz-deps bench-deps prove-deps

# --- help
# Targets:
#   make                 build obj/lib/libtesk/libtesk.a and libtesk.so
#   make check           run every test suite, on the host and the targets,
#                        on every core unless -j says how many
#   make bench           instruction counts on the target, timings on the host
#   make bench-results   make bench, its results below O/bench/results and
#                        its row in bench/results.md
#   make fuzz            run the fuzzer for FUZZ_SECONDS (default 60)
#   make prove           prove the gcc and the clang build of 32-bit
#                        PowerPC against the contract, for every input
#   make install         install the archive, the shared object, the header,
#                        libtesk.pc, CMake's package and the manual pages,
#                        by content, and a record of what it wrote
#   make uninstall       remove what that record names, where unchanged,
#                        with the same DESTDIR and PREFIX
#   make dist            the release tarball, O/libtesk-VERSION.tar.gz, of
#                        the last commit
#   make clean           remove what the build wrote below O, and nothing else
#   make help            this text
#
# Variables, as in kernel builds (a change of one rebuilds what depends on it):
#   CROSS_COMPILE=...    toolchain prefix (default powerpc-linux-gnu-), such
#                        as aarch64-linux-gnu- or /usr/bin/mips-linux-gnu-;
#                        empty builds for the host
#   T=WORDS              "make check" runs only the suites and test cases
#                        whose names hold WORDS, the bare kernels' too,
#                        and fails when none does
#   PORTS=...            further prefixes that "make check" tests, each into
#                        O/tests/<triplet> (default, when CROSS_COMPILE is
#                        not set: s390x-linux-gnu- aarch64-linux-gnu-)
#   O=dir                output folder, relative or absolute (default obj)
#   V=1                  show the commands, and every suite's log
#   COMPILER=clang       build with clang instead of gcc, into O/clang;
#                        "make check" tests both unless COMPILER is given
#   LLVM=1               build with clang and LLVM's tools and lld (LLVM=-14
#                        for one version, LLVM=DIR/ for a folder of them)
#   KCXXFLAGS=           extra flags for the library's sources, such as -Os
#   DESTDIR=, PREFIX=    where "make install" puts the files (PREFIX
#                        /usr/local); relative to where make starts
#   QEMU=, TARGET_SYSROOT=  the emulator and system root of CROSS_COMPILE's
#                        target (default qemu-<arch> and /usr/<triplet>)
#
# On a Debian machine each target installs the packages it needs when run
# as root, and otherwise says which ones to install.
# --- end
