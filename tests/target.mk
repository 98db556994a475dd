# SPDX-License-Identifier: ISC
# tests/target.mk: the suites of one target, run by tests/Makefile as
#
#   make -f target.mk check CROSS_COMPILE=... QEMU=... TARGET_SYSROOT=... MAIN_TARGET=...
#
# within which every variable is that target's.  Its outputs go below
# O/tests/<triplet>, its logs to O/tests/<triplet>/results.  The target
# that MAIN_TARGET names is the one that "make" builds: its suites test
# that build itself, in O/lib/libtesk and O/clang/lib/libtesk, and it is
# also tested at other levels, in the bare kernels and by the proof.
#
# The suites are tables: the builds of the library, the suites of each
# kind of build and the target's own, named as their logs are; each kind
# of suite is defined once, below, and the rules of tests/suites.mk read
# the tables.

include ../scripts/Makefile.include
include $(srctree)/scripts/Makefile.toolchain
include $(srctree)/lib/libtesk/libtesk.mk
include suites.mk
include kernel/machines.mk

TRIPLET		:= $(TARGET_TRIPLET)
TD		:= $(O)/tests/$(TRIPLET)
R		:= $(TD)/results
MAIN		:= $(filter $(MAIN_TARGET),$(TRIPLET))
PPC32		:= $(filter powerpc-%,$(TRIPLET))
# The bare kernels, the asm entry and the proof are of 32-bit PowerPC,
# tested where it is the main target.
PPC32_MAIN	:= $(and $(MAIN),$(PPC32))

# Which compilers can build for this target: gcc, the target's own, always;
# clang where it knows the target and its code links (tests/clang-cannot-build).
clang_fails	:= $(if $(filter clang,$(COMPILERS)),$(shell $(tests)/clang-cannot-build \
		   $(R)/clang-probe.work '$(CROSS_COMPILE)' \
		   clang$(call clang_target,$(CROSS_COMPILE))))
TARGET_COMPILERS := $(if $(clang_fails),$(filter-out clang,$(COMPILERS)),$(COMPILERS))

# --- The builds ---------------------------------------------------------------
#
# Each compiler's own build ("plain": gcc, clang); on the main target each
# compiler's at the other LEVELS that kernels are built at ("level":
# gcc-Os...); and gcc's with the other signedness of plain char than the
# target's ("char": gcc-signed-char or gcc-unsigned-char), so that reading
# bytes through plain char shows up on every target.
LEVELS		:= $(if $(MAIN),Os O3 O1 Og)
char_unsigned	:= $(shell printf '__CHAR_UNSIGNED__\n' | \
		   $(CROSS_COMPILE)gcc -E -P -x c - 2>/dev/null)
OTHER_CHAR	:= $(if $(filter 1,$(char_unsigned)),signed-char,unsigned-char)
BUILDS		:= $(TARGET_COMPILERS) $(foreach l,$(LEVELS),$(TARGET_COMPILERS:=-$(l))) \
		   $(if $(filter gcc,$(TARGET_COMPILERS)),gcc-$(OTHER_CHAR))

# A build's kind, its compiler and its own flags, from its name.
build_kind	= $(if $(filter $(TARGET_COMPILERS),$(1)),plain,$(call other_kind,$(1)))
other_kind	= $(if $(filter %-char,$(1)),char,level)
build_compiler	= $(firstword $(subst -, ,$(1)))
plain_flags	:=
level_flags	= -$(patsubst $(call build_compiler,$(1))-%,%,$(1))
char_flags	:= -f$(OTHER_CHAR)

# --- The suites -----------------------------------------------------------------
#
# Those of each kind of build, BUILD/KIND; the target's own.
# $(call faults_in,FOLDER,KIND): KIND/F for each fault F of tests/prove/FOLDER.
faults_in	= $(addprefix $(2)/,$(sort $(basename $(notdir $(call patches,$(1))))))
patches		= $(wildcard $(tests)/prove/$(1)/*.patch)
PROVED		:= $(if $(PPC32_MAIN),prove)
plain_suites	:= target shared-target dlopen archive shared reproducible trace $(PROVED)
level_suites	:= target archive shared trace $(PROVED)
char_suites	:= target $(PROVED)
SUITE_IDS	:= $(foreach b,$(BUILDS),$(addprefix $(b)/,$($(call build_kind,$(b))_suites))) \
		   $(addsuffix /unsupported,$(filter-out $(TARGET_COMPILERS),$(COMPILERS))) install
ifneq ($(PPC32_MAIN),)
SUITE_IDS	+= $(KERNEL_MACHINES:%=kernel/%) kernel/example debugger \
		   $(TARGET_COMPILERS:=/asm-entry) prove-semantics prove-doc \
		   $(TARGET_COMPILERS:=/prove-faults)
# Each fault planted in the routine, and in the prover, a suite of its own,
# but inside the build checks, which build the library often enough.
ifeq ($(LIBTESK_INSIDE_BUILD_CHECKS),)
SUITE_IDS	+= $(call faults_in,faults,prove-fault) $(call faults_in,prover-faults,prover-fault)
endif
endif

# --- The kinds of suite ---------------------------------------------------------
#
# Each kind: the suites it makes (a pattern of their IDs, whose stem is
# what the suite tests: a build, a compiler, a machine), and of that stem
# its label, what it needs built, its command and its flags (suites.mk).
on_target	:= ($(TRIPLET)$(if $(QEMU), under $(firstword $(QEMU))))

target_id	:= %/target
target_label	= $(1): target $(on_target)
target_needs	= $(PROG)-$(1)
target_run	= $(QEMU) $(PROG)-$(1)
target_flags	:= cases

shared-target_id := %/shared-target
shared-target_label = $(1): target with the shared object $(on_target)
shared-target_needs = $(PROG)-$(1)-shared
shared-target_run = $(QEMU_DYNAMIC) $(PROG)-$(1)-shared
shared-target_flags := cases

# tests/shared/dlopen_caller.c: opens the shared object, finds each export.
dlopen_id	:= %/dlopen
dlopen_label	= $(1): dlopen ($(TRIPLET))
dlopen_needs	= $(DLOPEN) $(LIB_$(1))/libtesk.so
dlopen_run	= $(QEMU_DYNAMIC) $(DLOPEN) $(LIB_$(1))/$(LIBTESK_SONAME) \
		  $(SYMPREFIX) $(LIBTESK_EXPORTS)

archive_id	:= %/archive
archive_label	= $(1): archive ($(TRIPLET))
archive_needs	= $(LIB_$(1))/libtesk.a
archive_run	= $(tests)/check-archive $(LIB_$(1))/libtesk.a "$(CROSS_COMPILE)" \
		  $(call kern_cxx,$(COMPILER_$(1)),$(CROSS_COMPILE)) $(KERN_CXXFLAGS) $(FLAGS_$(1))

shared_id	:= %/shared
shared_label	= $(1): shared object ($(TRIPLET))
shared_needs	= $(LIB_$(1))/libtesk.so
shared_run	= $(tests)/check-shared $(LIB_$(1)) "$(CROSS_COMPILE)"

reproducible_id	:= %/reproducible
reproducible_label = $(1): reproducible ($(TRIPLET))
reproducible_needs = $(LIB_$(1))/libtesk.a $(LIB_$(1))/libtesk.so
reproducible_run = $(tests)/check-reproducible $(LIB_$(1)) $(COMPILER_$(1)) "$(CROSS_COMPILE)"

# The comparison path runs no instruction of another function; a build
# of GOAL_COMPILERS meets the speed goals too, at every level on 32-bit
# PowerPC, elsewhere at the level the goals were set at.
goal_build	= $(and $(filter $(COMPILER_$(1)),$(GOAL_COMPILERS)),\
		  $(or $(PPC32),$(filter $(1),$(COMPILER_$(1)))))
trace_id	:= %/trace
trace_label	= $(1): instructions executed ($(TRIPLET)$(if $(call goal_build,$(1)),\
		  with the speed goals))
trace_needs	= $(call count_program,$(1))
trace_run	= $(srctree)/bench/count-target $(call count_program,$(1)) $(LIB_$(1))/libtesk.a \
		  "$(CROSS_COMPILE)" $(COUNT_QEMU) $(if $(call goal_build,$(1)),goals,path)

# A compiler that cannot build for the target: its suites are skipped
# when both compilers are tested, and fail when it is the one asked for.
unsupported_id	:= %/unsupported
unsupported_label = $(1): cannot build for $(TRIPLET)
unsupported_run	= $(if $(filter gcc,$(COMPILERS)),\
		  $(call skip_check,the suites of $(1),$(cannot_build)),\
		  $(call fail_check,$(1) builds for $(TRIPLET),$(clang_fails)))
cannot_build	= it cannot build for $(TRIPLET): $(clang_fails)

# The first compiler's build, installed, with C callers, pkg-config and
# the manual; callers are linked where the target's C library is there.
install_id	:= install
install_label	= install ($(TRIPLET): C callers, pkg-config, manual)
install_needs	= $(if $(install_skips),,$(TD)/install-root.stamp)
install_run	= $(or $(install_skips),$(tests)/check-install $(STAGE) $(STAGE_PREFIX) \
		  "$(CROSS_COMPILE)" "$(firstword $(QEMU))" "$(TARGET_SYSROOT)")
install_skips	= $(if $(wildcard $(TARGET_SYSROOT)/lib $(if $(QEMU),,/usr/lib)),,\
		  $(call skip_check,the install,$(no_libc)))
no_libc		= the target's C library is not in $(TARGET_SYSROOT), so no caller can be linked

# Each machine of tests/kernel/machines boots its image in supervisor
# state; under T, images of their own that run only the checks whose
# names hold it.  The example kernel is built and booted by the README's
# lines.  Where qemu-system-ppc is not there, as for a user who cannot
# install it, they are skipped.
QEMU_SYSTEM	:= $(shell command -v qemu-system-ppc)
no_qemu_system	= $(call skip_check,$(1),$(no_qemu))
no_qemu		:= qemu-system-ppc is not installed (as root, make check installs it)
kernel_id	:= kernel/%
kernel_label	= kernel: $(1) (bare, supervisor state)
kernel_image	= $(KO)/$(if $(call kernel_chosen,$(1)),chosen/)$(call machine_fact,$(1),image).elf
kernel_chosen	= $(filter chosen,$(call suite_part,$(call kernel_label,$(1)),chosen))
kernel_needs	= $(if $(QEMU_SYSTEM),$(call kernel_image,$(1)))
kernel_run	= $(if $(QEMU_SYSTEM),$(tests)/kernel/boot -e $(QEMU_SYSTEM) $(1) \
		  $(call kernel_image,$(1)) "$$WORK",\
		  $(call no_qemu_system,the bare kernel on $(1)))
kernel_flags	:= chosen

example_id	:= kernel/example
example_label	= kernel: the example (examples/kernel on bamboo, built as the README says)
example_needs	= $(if $(QEMU_SYSTEM),$(TD)/install-root.stamp)
example_run	= $(if $(QEMU_SYSTEM),$(tests)/check-example-kernel $(STAGE),\
		  $(call no_qemu_system,the example kernel))

# The README's debugger session, with the install and with each other
# compiler's build.
debugger_id	:= debugger
debugger_label	= debugger: the README's session (gdb-multiarch on qemu-ppc -g)
debugger_needs	= $(TD)/install-root.stamp $(foreach c,$(OTHER_BUILDS),$(LIB_$(c))/libtesk.a)
debugger_run	= $(tests)/check-debugger $(STAGE) $(foreach c,$(OTHER_BUILDS),$(c):$(LIB_$(c)))

# The comparison is assembly that returns by itself: flags that put code
# before it stop the build, with each compiler.
asm-entry_id	:= %/asm-entry
asm-entry_label	= $(1): strncmp's asm stops a build that puts code before it
asm-entry_run	= $(tests)/check-asm-entry $(1) "$(CROSS_COMPILE)"

# The proof of each build's object, for every input (tests/prove): the
# prover, the check of its semantics against the machine, its output as
# doc/prove.md quotes it, and the faults that it must reject, planted in
# copies of the tree, each counterexample replayed on the machine.
prove_id	:= %/prove
prove_label	= $(1): proof of the object (every input)
prove_needs	= $(PO)/prove $(LIB_$(1))/libtesk.a
prove_run	= $(PO)/prove $(LIB_$(1))/libtesk.a

prove-semantics_id := prove-semantics
prove-semantics_label = the proof's semantics against the machine ($(CPU_QEMU) -cpu e500mc)
prove-semantics_needs = $(PO)/semcheck $(PO)/harness
prove-semantics_run = $(tests)/prove/check-semantics $(PO)/semcheck $(PO)/harness $(CPU_QEMU)
CPU_QEMU	= $(firstword $(QEMU))

prove-doc_id	:= prove-doc
prove-doc_label	:= the proof's output as doc/prove.md quotes it
prove-doc_needs	= $(PO)/prove $(LIB_$(IB))/libtesk.a $(PROVE_DOC)
prove-doc_run	= $(tests)/prove/check-doc $(PO)/prove $(LIB_$(IB))/libtesk.a $(PROVE_DOC)
PROVE_DOC	:= $(srctree)/doc/prove.md

prove-faults_id	:= %/prove-faults
prove-faults_label = $(1): the proof accepts the routine and stops at what it does not model
prove-faults_needs = $(if $(LIBTESK_INSIDE_BUILD_CHECKS),,$(PO)/prove $(REPLAY))
prove-faults_run = $(if $(LIBTESK_INSIDE_BUILD_CHECKS),\
		   $(call skip_check,the planted faults of the proof,$(inside)),\
		   $(tests)/prove/check-faults $(PO)/prove $(REPLAY) $(1))
inside		= this check runs inside the build checks, which build the library often enough
REPLAY		= $(PO)/replay-main.o

prove-fault_id	:= prove-fault/%
prove-fault_label = the proof rejects $(1) ($(TARGET_COMPILERS))
prove-fault_needs = $(PO)/prove $(REPLAY)
prove-fault_run	= $(tests)/prove/check-faults $(PO)/prove $(REPLAY) '$(TARGET_COMPILERS)' $(1)

# The prover's own faults, each caught by one of these checks.
prover-fault_id	:= prover-fault/%
prover-fault_label = the proof's checks catch the prover's fault $(1)
prover-fault_needs = $(addprefix $(PO)/,prove semcheck harness replay-main.o)
prover-fault_run = $(tests)/prove/check-prover-faults $(PO) $(REPLAY) $(IB) $(1)

# The kinds, in the order in which an ID is matched.
KINDS		:= target shared-target dlopen archive shared reproducible trace unsupported \
		   install example kernel debugger asm-entry prove prove-semantics prove-doc \
		   prove-faults prove-fault prover-fault

# --- What the suites need -----------------------------------------------------------

# Each build, by the library's own makefile; the main target's plain
# builds are the ones "make" makes.
build_root	= $(if $(call make_builds,$(1)),$(O),$(TD)/builds/$(1))
make_builds	= $(and $(MAIN),$(filter plain,$(call build_kind,$(1))))
build		= $(call library,$(1),$(call build_compiler,$(1)),$(CROSS_COMPILE),$(call \
		  build_root,$(1)),$(call $(call build_kind,$(1))_flags,$(1)))
$(foreach b,$(BUILDS),$(eval $(call build,$(b))))

# The test programs, built by the target's g++ whichever compiler built
# the library: statically against an archive, or against a shared object
# that they load at run time.
PROG		:= $(TD)/obj/libtesk_test
TRACKED		:=
PROG_HEADER	:= $(LIB_$(firstword $(BUILDS)))
TEST_CXX	:= $(CROSS_COMPILE)g++
$(eval $(call test_objects,$(TD)/obj,$(TEST_CXX),$(TEST_CXXFLAGS),$(TRIPLET),$(PROG_HEADER)))
static_program	= $(call test_program,$(PROG)-$(1),$(LIB_$(1))/libtesk.a,-static)
shared_program	= $(call test_program,$(PROG)-$(1)-shared,$(LIB_$(1))/libtesk.so,$(call rpath,$(1)))
rpath		= -Wl$(comma)-rpath$(comma)$(LIB_$(1))
$(foreach b,$(call tested,target),$(eval $(call static_program,$(b))))
$(foreach b,$(call tested,shared-target),$(eval $(call shared_program,$(b))))

# A C program that opens the shared object itself, not linked against it;
# it gives the library its teskns_kern_assert with -rdynamic.
DLOPEN		:= $(TD)/obj/dlopen_caller
quiet_cmd_dlopen = CC      $(call shortname,$@)  [$(TRIPLET)]
cmd_dlopen	= $(CROSS_COMPILE)gcc -std=c99 -Wall -Wextra -Werror -I$(tests) \
		  -rdynamic $< -ldl -o $@
$(DLOPEN): shared/dlopen_caller.c c_checks.h expected_reports.h FORCE
	$(call if_changed,dlopen)

# The instruction-counting program of each build, made by the bench's
# makefile after the library's own build, so that the two never run at
# once.
count_program	= $(call compiler_O,$(ROOT_$(1)),$(COMPILER_$(1)))/bench/target_count
define count_build
$(call count_program,$(1)): $(LIB_$(1))/libtesk.a FORCE
	$(call submake,$(srctree)/bench,count-program COMPILER=$(COMPILER_$(1)) \
		CROSS_COMPILE=$(CROSS_COMPILE) O=$(ROOT_$(1)) KCXXFLAGS='$(FLAGS_$(1))')
endef
$(foreach b,$(call tested,trace),$(eval $(call count_build,$(b))))

# A staged install of the first compiler's build, by the library's own
# install target, made afresh whenever what it installs changed, so that
# it holds no file of an earlier one.
IB		:= $(firstword $(TARGET_COMPILERS))
OTHER_BUILDS	:= $(filter-out $(IB),$(TARGET_COMPILERS))
STAGE		:= $(TD)/install-root
STAGE_PREFIX	:= /usr/local
quiet_cmd_stage	= INSTALL $(call shortname,$(STAGE))  [$(TRIPLET)]
cmd_stage	= $(MAKE) -s --no-print-directory -C $(LIBTESK_DIR) install COMPILER=$(IB) \
		  CROSS_COMPILE=$(CROSS_COMPILE) O=$(ROOT_$(IB)) \
		  DESTDIR=$(STAGE) PREFIX=$(STAGE_PREFIX); \
		  touch $@
made_stage	= $(STAGE)
$(TD)/install-root.stamp: $(addprefix $(LIB_$(IB))/,libtesk.a libtesk.so libtesk.h) \
		$(wildcard $(LIBTESK_DIR)/*.3 $(LIBTESK_DIR)/*.in) FORCE
	+$(call if_changed,stage)
TRACKED		+= $(TD)/install-root.stamp

# The bare kernel images, linked with the staged install (tests/kernel),
# and those that run only the checks that T chooses.
KO		:= $(TD)/kernel
KIMAGES		:= $(KERNEL_IMAGES:=.elf)
KERNEL_MAKE	= STAGE=$(STAGE) PREFIX=$(STAGE_PREFIX) CROSS_COMPILE=$(CROSS_COMPILE)
$(addprefix $(KO)/,$(KIMAGES)) &: $(TD)/install-root.stamp FORCE
	$(call submake,$(tests)/kernel,KO=$(KO) $(KERNEL_MAKE))
$(addprefix $(KO)/chosen/,$(KIMAGES)) &: $(TD)/install-root.stamp FORCE
	$(call submake,$(tests)/kernel,KO=$(KO)/chosen CHOSEN='$(T)' $(KERNEL_MAKE))

# The prover, the check of its semantics, and the program that replays
# a counterexample.
PO		:= $(O)/tests/prove
$(addprefix $(PO)/,prove semcheck harness replay-main.o) &: FORCE
	$(call submake,$(tests)/prove)

# --- The suites, from the tables ----------------------------------------------------

$(call kind_suites)

$(R)/suites: FORCE
	$(call if_changed,suites)

check: $(SUITES:=.log) $(R)/suites
	@:

TRACKED		+= $(DLOPEN) $(R)/suites
$(call include_cmds,$(TRACKED))
-include $(wildcard $(addsuffix .d,$(filter %.o,$(TRACKED))))

.PHONY: check
