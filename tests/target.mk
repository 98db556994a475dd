# SPDX-License-Identifier: ISC
# tests/target.mk: the suites of one target, run by tests/Makefile as
#
#   make -f target.mk check CROSS_COMPILE=... QEMU=... TARGET_SYSROOT=... MAIN_TARGET=...
#
# within which every variable is that target's.  Its outputs go below
# O/tests/<triplet>, its logs to O/tests/<triplet>/results.  The target
# that MAIN_TARGET names is the one that "make" builds: its suites test
# that build itself, in O/lib/libtesk and O/clang/lib/libtesk, and it is
# also tested at -Os and -O3, in the kernel images and by the proof.

include ../scripts/Makefile.include
include $(srctree)/scripts/Makefile.toolchain
include $(srctree)/lib/libtesk/libtesk.mk
include suites.mk
include kernel/machines.mk

TRIPLET		:= $(TARGET_TRIPLET)
field		= $(word $(1),$(subst :, ,$(2)))
TD		:= $(O)/tests/$(TRIPLET)
R		:= $(TD)/results
MAIN		:= $(filter $(MAIN_TARGET),$(TRIPLET))
PPC32		:= $(filter powerpc-%,$(TRIPLET))

# Which compilers can build for this target: gcc, the target's own, always;
# clang where it knows the target and its code links (tests/clang-cannot-build).
clang_fails	:= $(if $(filter clang,$(COMPILERS)),$(shell $(tests)/clang-cannot-build $(R)/clang-probe.work '$(CROSS_COMPILE)' clang$(call clang_target,$(CROSS_COMPILE))))
TARGET_COMPILERS := $(if $(clang_fails),$(filter-out clang,$(COMPILERS)),$(COMPILERS))

# --- The library's builds ---------------------------------------------------------
#
# $(call build,NAME,COMPILER,KCXXFLAGS): one build of the library for
# this target (suites.mk).  The main target's plain builds are the ones
# "make" makes.
build_root	= $(if $(and $(MAIN),$(filter gcc clang,$(1))),$(O),$(TD)/builds/$(1))
build		= $(call library,$(1),$(2),$(CROSS_COMPILE),$(call build_root,$(1)),$(3))

# Each compiler's, and gcc's with the other signedness of plain char than
# the target's own, so that reading bytes through plain char shows up on
# every target; on the main target, each compiler's at the other levels
# that kernels are built at.
char_unsigned	:= $(shell printf '__CHAR_UNSIGNED__\n' | $(CROSS_COMPILE)gcc -E -P -x c - 2>/dev/null)
OTHER_CHAR	:= $(if $(filter 1,$(char_unsigned)),signed-char,unsigned-char)
LEVELS		:= $(if $(MAIN),Os O3)
BUILDS		:= $(TARGET_COMPILERS) $(foreach l,$(LEVELS),$(addsuffix -$(l),$(TARGET_COMPILERS))) \
		   $(if $(filter gcc,$(TARGET_COMPILERS)),gcc-$(OTHER_CHAR))
$(foreach c,$(TARGET_COMPILERS),$(eval $(call build,$(c),$(c),)))
$(foreach c,$(TARGET_COMPILERS),$(foreach l,$(LEVELS),$(eval $(call build,$(c)-$(l),$(c),-$(l)))))
$(eval $(call build,gcc-$(OTHER_CHAR),gcc,-f$(OTHER_CHAR)))

# --- Programs ---------------------------------------------------------------------

# The test programs, built by the target's g++ whichever compiler built
# the library: statically against an archive, or against a shared object
# that they load at run time.
PROG		:= $(TD)/obj/libtesk_test
TRACKED		:=
$(eval $(call test_objects,$(TD)/obj,$(CROSS_COMPILE)g++,$(TEST_CXXFLAGS),$(TRIPLET),$(LIB_$(firstword $(BUILDS)))))
$(foreach b,$(BUILDS),$(eval $(call test_program,$(PROG)-$(b),$(LIB_$(b))/libtesk.a,-static)))
$(foreach b,$(TARGET_COMPILERS),$(eval $(call test_program,$(PROG)-$(b)-shared,$(LIB_$(b))/libtesk.so,-Wl$(comma)-rpath$(comma)$(LIB_$(b)))))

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
	$(call submake,$(srctree)/bench,count-program COMPILER=$(COMPILER_$(1)) CROSS_COMPILE=$(CROSS_COMPILE) O=$(ROOT_$(1)) KCXXFLAGS='$(FLAGS_$(1))')
endef
$(foreach b,$(BUILDS),$(eval $(call count_build,$(b))))

# A staged install of the first compiler's build, by the library's own
# install target, made afresh whenever what it installs changed, so that
# it holds no file of an earlier one.
IB		:= $(firstword $(TARGET_COMPILERS))
STAGE		:= $(TD)/install-root
STAGE_PREFIX	:= /usr/local
quiet_cmd_stage	= INSTALL $(call shortname,$(STAGE))  [$(TRIPLET)]
cmd_stage	= $(MAKE) -s --no-print-directory -C $(LIBTESK_DIR) install COMPILER=$(IB) \
		  CROSS_COMPILE=$(CROSS_COMPILE) O=$(ROOT_$(IB)) DESTDIR=$(STAGE) PREFIX=$(STAGE_PREFIX); \
		  touch $@
made_stage	= $(STAGE)
$(TD)/install-root.stamp: $(addprefix $(LIB_$(IB))/,libtesk.a libtesk.so libtesk.h) \
		$(wildcard $(LIBTESK_DIR)/*.3 $(LIBTESK_DIR)/*.in) FORCE
	+$(call if_changed,stage)
TRACKED		+= $(TD)/install-root.stamp

# --- The suites -------------------------------------------------------------------

on_target	:= ($(TRIPLET)$(if $(QEMU), under $(firstword $(QEMU))))

# $(call goal_build,BUILD): whether a build's trace suite checks the
# speed goals too: a build of GOAL_COMPILERS, at every level on 32-bit
# PowerPC, elsewhere at the level the goals were set at.
goal_build	= $(and $(filter $(COMPILER_$(1)),$(GOAL_COMPILERS)),$(or $(PPC32),$(filter $(1),$(COMPILER_$(1)))))

# $(call build_suites,BUILD,SUITES): the suites of one build of the library.
define build_suites
$(if $(filter target,$(2)),$(call suite,$(1)/target,$(1): target $(on_target),$(PROG)-$(1),$(QEMU) $(PROG)-$(1),cases))
$(if $(filter shared-target,$(2)),$(call suite,$(1)/shared-target,$(1): target with the shared object $(on_target),$(PROG)-$(1)-shared,$(QEMU_DYNAMIC) $(PROG)-$(1)-shared,cases))
$(if $(filter dlopen,$(2)),$(call suite,$(1)/dlopen,$(1): dlopen ($(TRIPLET)),$(DLOPEN) $(LIB_$(1))/libtesk.so,$(QEMU_DYNAMIC) $(DLOPEN) $(LIB_$(1))/$(LIBTESK_SONAME) $(SYMPREFIX) $(LIBTESK_EXPORTS)))
$(if $(filter archive,$(2)),$(call suite,$(1)/archive,$(1): archive ($(TRIPLET)),$(LIB_$(1))/libtesk.a,$(tests)/check-archive $(LIB_$(1))/libtesk.a "$(CROSS_COMPILE)" $(call kern_cxx,$(COMPILER_$(1)),$(CROSS_COMPILE)) $(KERN_CXXFLAGS) $(FLAGS_$(1))))
$(if $(filter shared,$(2)),$(call suite,$(1)/shared,$(1): shared object ($(TRIPLET)),$(LIB_$(1))/libtesk.so,$(tests)/check-shared $(LIB_$(1)) "$(CROSS_COMPILE)"))
$(if $(filter reproducible,$(2)),$(call suite,$(1)/reproducible,$(1): reproducible ($(TRIPLET)),$(LIB_$(1))/libtesk.a $(LIB_$(1))/libtesk.so,$(tests)/check-reproducible $(LIB_$(1)) $(COMPILER_$(1)) "$(CROSS_COMPILE)"))
$(if $(filter trace,$(2)),$(call suite,$(1)/trace,$(1): instructions executed ($(TRIPLET)$(if $(call goal_build,$(1)), with the speed goals)),$(call count_program,$(1)),$(srctree)/bench/count-target $(call count_program,$(1)) $(LIB_$(1))/libtesk.a "$(CROSS_COMPILE)" $(COUNT_QEMU) $(if $(call goal_build,$(1)),goals,path)))
endef

PLAIN_SUITES	:= target shared-target dlopen archive shared reproducible trace
LEVEL_SUITES	:= target archive shared trace
$(foreach c,$(TARGET_COMPILERS),$(eval $(call build_suites,$(c),$(PLAIN_SUITES))))
$(foreach c,$(TARGET_COMPILERS),$(foreach l,$(LEVELS),$(eval $(call build_suites,$(c)-$(l),$(LEVEL_SUITES)))))
$(if $(filter gcc,$(TARGET_COMPILERS)),$(eval $(call build_suites,gcc-$(OTHER_CHAR),target)))

# A compiler that cannot build for the target: its suites are skipped
# when both compilers are tested, and fail when it is the one asked for.
# (The reason, as the linker wrote it, is quoted whatever it holds.)
$(foreach c,$(filter-out $(TARGET_COMPILERS),$(COMPILERS)),$(eval $(call suite,$(c)/unsupported,$(c): cannot build for $(TRIPLET),,\
	$(if $(filter gcc,$(COMPILERS)),$(call skip_check,the suites of $(c),it cannot build for $(TRIPLET): $(clang_fails)),\
	$(call fail_check,$(c) builds for $(TRIPLET),$(clang_fails))))))

# Callers are linked against the staged install where the target's C
# library is there to link them with.
ifneq ($(wildcard $(TARGET_SYSROOT)/lib $(if $(QEMU),,/usr/lib)),)
$(eval $(call suite,install,install ($(TRIPLET): C callers$(comma) pkg-config$(comma) manual),$(TD)/install-root.stamp,\
	$(tests)/check-install $(STAGE) $(STAGE_PREFIX) "$(CROSS_COMPILE)" "$(firstword $(QEMU))" "$(TARGET_SYSROOT)"))
else
$(eval $(call suite,install,install ($(TRIPLET)),,\
	$(call skip_check,the install,the target's C library is not in $(TARGET_SYSROOT)$(comma) so no caller can be linked)))
endif

# The bare kernel images of 32-bit PowerPC, linked with the staged
# install, each booted on its machines in supervisor state
# (tests/kernel), and the example kernel, built and booted by the
# README's lines: where qemu-system-ppc is not there, as for a user who
# cannot install it, their suites are skipped.
# Under T, a machine whose suite's name does not hold it boots images of
# their own that run only the checks whose names do.
ifneq ($(and $(MAIN),$(PPC32)),)
KO		:= $(TD)/kernel
MACHINE_IMAGES	:= $(foreach m,$(KERNEL_MACHINES),$(m):$(call machine_fact,$(m),image))
$(addprefix $(KO)/,$(KERNEL_IMAGES:=.elf)) &: $(TD)/install-root.stamp FORCE
	$(call submake,$(tests)/kernel,KO=$(KO) STAGE=$(STAGE) PREFIX=$(STAGE_PREFIX) CROSS_COMPILE=$(CROSS_COMPILE))
$(addprefix $(KO)/chosen/,$(KERNEL_IMAGES:=.elf)) &: $(TD)/install-root.stamp FORCE
	$(call submake,$(tests)/kernel,KO=$(KO)/chosen CHOSEN='$(T)' STAGE=$(STAGE) PREFIX=$(STAGE_PREFIX) CROSS_COMPILE=$(CROSS_COMPILE))
kernel_label	= kernel: $(1) (bare$(comma) supervisor state)
kernel_image	= $(KO)/$(if $(filter chosen,$(call suite_part,$(call kernel_label,$(1)),chosen)),chosen/)$(2).elf
ifneq ($(shell command -v qemu-system-ppc),)
$(foreach m,$(MACHINE_IMAGES),$(eval $(call suite,kernel/$(call field,1,$(m)),$(call kernel_label,$(call field,1,$(m))),\
	$(call kernel_image,$(call field,1,$(m)),$(call field,2,$(m))),\
	$(tests)/kernel/boot $(call field,1,$(m)) $(call kernel_image,$(call field,1,$(m)),$(call field,2,$(m))),chosen)))
$(eval $(call suite,kernel/example,kernel: the example (examples/kernel on bamboo$(comma) built as the README says),\
	$(TD)/install-root.stamp,$(tests)/check-example-kernel $(STAGE)))
else
$(foreach m,$(MACHINE_IMAGES),$(eval $(call suite,kernel/$(call field,1,$(m)),kernel: $(call field,1,$(m)),,\
	$(call skip_check,the bare kernel on $(call field,1,$(m)),qemu-system-ppc is not installed (as root$(comma) make check installs it)))))
$(eval $(call suite,kernel/example,kernel: the example,,\
	$(call skip_check,the example kernel,qemu-system-ppc is not installed (as root$(comma) make check installs it))))
endif

# The README's debugger session, with the install and with each other
# compiler's build.
OTHER_BUILDS	:= $(filter-out $(IB),$(TARGET_COMPILERS))
$(eval $(call suite,debugger,debugger: the README's session (gdb-multiarch on qemu-ppc -g),\
	$(TD)/install-root.stamp $(foreach c,$(OTHER_BUILDS),$(LIB_$(c))/libtesk.a),\
	$(tests)/check-debugger $(STAGE) $(foreach c,$(OTHER_BUILDS),$(c):$(LIB_$(c)))))

# The comparison is assembly that returns by itself: flags that put code
# before it stop the build, with each compiler.
$(foreach c,$(TARGET_COMPILERS),$(eval $(call suite,$(c)/asm-entry,$(c): strncmp's asm stops a build that puts code before it,,\
	$(tests)/check-asm-entry $(c))))
endif

# The proof of each build's object, for every input (tests/prove): the
# prover, the check of its semantics against the machine, and the faults
# that it must reject, planted in copies of the tree, each a suite of its
# own, with its counterexample replayed on the machine.
ifneq ($(and $(MAIN),$(PPC32)),)
PO		:= $(O)/tests/prove
PROVE_FAULTS	:= $(sort $(basename $(notdir $(wildcard $(tests)/prove/faults/*.patch))))
PROVER_FAULTS	:= $(sort $(basename $(notdir $(wildcard $(tests)/prove/prover-faults/*.patch))))
$(addprefix $(PO)/,prove semcheck harness replay-main.o) &: FORCE
	$(call submake,$(tests)/prove)
$(foreach b,$(BUILDS),$(eval $(call suite,$(b)/prove,$(b): proof of the object (every input),\
	$(PO)/prove $(LIB_$(b))/libtesk.a,$(PO)/prove $(LIB_$(b))/libtesk.a)))
$(eval $(call suite,prove-semantics,the proof's semantics against the machine ($(firstword $(QEMU)) -cpu e500mc),\
	$(PO)/semcheck $(PO)/harness,$(tests)/prove/check-semantics $(PO)/semcheck $(PO)/harness $(firstword $(QEMU))))
$(eval $(call suite,prove-doc,the proof's output as doc/prove.md quotes it,\
	$(PO)/prove $(LIB_$(firstword $(TARGET_COMPILERS)))/libtesk.a $(srctree)/doc/prove.md,\
	$(tests)/prove/check-doc $(PO)/prove $(LIB_$(firstword $(TARGET_COMPILERS)))/libtesk.a $(srctree)/doc/prove.md))
ifeq ($(LIBTESK_INSIDE_BUILD_CHECKS),)
$(foreach c,$(TARGET_COMPILERS),$(eval $(call suite,$(c)/prove-faults,$(c): the proof accepts the routine and stops at what it does not model,\
	$(PO)/prove,$(tests)/prove/check-faults $(PO)/prove $(PO)/replay-main.o $(c))))
$(foreach f,$(PROVE_FAULTS),$(eval $(call suite,prove-fault/$(f),the proof rejects $(f) ($(TARGET_COMPILERS)),\
	$(PO)/prove $(PO)/replay-main.o,$(tests)/prove/check-faults $(PO)/prove $(PO)/replay-main.o '$(TARGET_COMPILERS)' $(f))))
# The prover's own faults, each caught by one of these checks.
$(foreach f,$(PROVER_FAULTS),$(eval $(call suite,prover-fault/$(f),the proof's checks catch the prover's fault $(f),\
	$(addprefix $(PO)/,prove semcheck harness replay-main.o),$(tests)/prove/check-prover-faults $(PO) $(PO)/replay-main.o $(firstword $(TARGET_COMPILERS)) $(f))))
else
$(foreach c,$(TARGET_COMPILERS),$(eval $(call suite,$(c)/prove-faults,$(c): the proof rejects planted faults,,\
	$(call skip_check,the planted faults of the proof,this check runs inside the build checks$(comma) which build the library often enough))))
endif
endif

$(R)/suites: FORCE
	$(call if_changed,suites)

check: $(SUITES:=.log) $(R)/suites
	@:

TRACKED		+= $(DLOPEN) $(R)/suites
$(call include_cmds,$(TRACKED))
-include $(wildcard $(addsuffix .d,$(filter %.o,$(TRACKED))))

.PHONY: check
