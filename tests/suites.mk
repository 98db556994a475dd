# SPDX-License-Identifier: ISC
# What the makefiles of the tests share: how a suite is declared and run,
# and how a test program is built.  Included after Makefile.include,
# Makefile.toolchain and libtesk.mk.

COMPILERS	?= gcc clang
DOCTEST_INC	?= /usr/include/doctest
tests		:= $(srctree)/tests

# --- Suites ---------------------------------------------------------------------
#
# A suite is one line of its makefile, or one word of a table that names
# it with a kind of suite (below):
#
#   $(eval $(call suite,ID,LABEL,PREREQUISITES,COMMAND[,FLAGS]))
#
# Its log is $(R)/ID.log, which tests/run-suite writes from what COMMAND
# prints, run by bash in a scratch folder of its own ($WORK): one
# document of the protocol that tests/ktap reads and counts.  FLAGS:
# "long" shows a line when the suite starts; "recursive" lets it run
# makes of its own that share this one's job slots (not under make -n);
# "cases" says that COMMAND is a test program, which takes doctest's
# options, and "chosen" that it chooses its checks by T itself;
# "limit=SECONDS" gives it longer than SUITE_SECONDS, after which it is
# stopped and fails: several times its longest time when four checks run
# at once on 15 cores, so that a slow machine is no hang.  Suites run
# every time, side by side under make -j; SUITES lists them in order,
# for tests/report-suites.  LABEL and COMMAND spell a comma $(comma).
# run-suite takes the place of the recipe's shell, so that a signal to
# make reaches it, and through it the suite.
#
# With T=WORDS, only the suites whose label holds WORDS run, and the test
# programs and the suites flagged "chosen" run only their cases whose
# names hold it.

ifneq ($(strip $(T)),)
ifneq ($(shell printf '%s' '$(subst ','',$(T))' | tr -d 'A-Za-z0-9 ._-'),)
$(error T "$(T)" holds more than letters, digits, blanks and . _ -)
endif
endif

SUITES		:=
SUITE_SECONDS	:= 600
dry_run		= $(findstring n,$(firstword -$(MAKEFLAGS)))
run_suite	= $(Q)$(call record_outputs,$(basename $@).result $(basename $@).work); \
		  exec $(tests)/run-suite $(basename $@) '$(call escsq,$(LABEL))' $(LIMIT) \
		  '$(call escsq,$(COMMAND))' $(1)
run_flags	= $(filter long,$(1)) $(if $(T),filtered)

# $(call suite_part,LABEL,FLAGS): "all" when the suite runs whole, "cases"
# or "chosen" when only the cases that T names, nothing when it does not
# run.
suite_part	= $(if $(strip $(T)),$(if $(findstring $(T),$(1)),all,$(filter cases chosen,$(2))),all)
cases_option	= $(if $(filter cases,$(1)), '-tc=*$(T)*')

define suite
ifneq ($(call suite_part,$(2),$(5)),)
$(R)/$(1).log: LABEL := $(2)
$(R)/$(1).log: LIMIT := $(or $(patsubst limit=%,%,$(filter limit=%,$(5))),$(SUITE_SECONDS))
$(R)/$(1).log: COMMAND := $(4)$(call cases_option,$(call suite_part,$(2),$(5)))
$(R)/$(1).log: $(3) FORCE
	$(if $(filter recursive,$(5)),+$$(if $$(dry_run),@echo '  (make -n: $(1) is not run)',$$(call \
		run_suite,$(call run_flags,$(5)))),$$(call run_suite,$(call run_flags,$(5))))
SUITES		+= $(R)/$(1)
endif
endef

# A kind of suite is a few lines of a makefile, for the suites it makes:
#
#   KIND_id      the pattern of their IDs, ARG/KIND or KIND: its stem ARG
#                is what a suite tests (a build, a compiler, a machine)
#   KIND_label   of ARG, the suite's label
#   KIND_needs   of ARG, what it needs built
#   KIND_run     of ARG, its command
#   KIND_flags   its flags
#
# A makefile lists its suites by ID in SUITE_IDS, and the kinds in KINDS,
# in the order in which an ID is matched; $(call kind_suites) makes them.
# $(call tested,KIND): the stems of KIND's suites among SUITE_IDS.
kind_suites	= $(foreach i,$(SUITE_IDS),$(eval $(call kind_suite,$(i),$(call kind_of,$(i)))))
kind_of		= $(firstword $(foreach k,$(KINDS),$(if $(filter $($(k)_id),$(1)),$(k))))
tested		= $(foreach i,$(SUITE_IDS),$(if $(filter $($(1)_id),$(i)),$(call kind_stem,$(i),$(1))))

# $(call kind_suite,ID,KIND): the suite ID, of KIND.
kind_suite	= $(if $(2),,$(error no kind of suite makes $(1)))$(call suite,$(1),$(call \
		  kind_part,label,$(1),$(2)),$(call kind_part,needs,$(1),$(2)),$(call \
		  kind_part,run,$(1),$(2)),$(call kind_part,flags,$(1),$(2)))
kind_part	= $(call $(3)_$(1),$(call kind_stem,$(2),$(3)))
kind_stem	= $(patsubst $($(2)_id),%,$(1))

# The command of a suite that has nothing to run here: one check, in
# the protocol of every suite, skipped with the reason, or failed with
# it.  $(call skip_check,NAME,REASON), $(call fail_check,NAME,REASON).
skip_check	= . $(tests)/ktap.sh; skip '$(call escsq,$(1))' '$(call escsq,$(2))'; summary
fail_check	= . $(tests)/ktap.sh; result 1 '$(call escsq,$(1))' '$(call escsq,$(2))'; summary

# The list of a make's suites, in order, for the report.
quiet_cmd_suites = GEN     $(call shortname,$@)
cmd_suites	= printf '%s\n' $(SUITES) > $@

# --- The library's builds ----------------------------------------------------------
#
# $(call library,NAME,COMPILER,CROSS_COMPILE,ROOT,KCXXFLAGS): one build of
# the library, by its own makefile into ROOT: LIB_NAME is its folder,
# ROOT_NAME, COMPILER_NAME and FLAGS_NAME what it was built with.  The
# flags that "make check KCXXFLAGS=..." names come first, so that the
# check tests the build those flags make, and a build's own after them.
define library
ROOT_$(1)	:= $(4)
LIB_$(1)	:= $(call libtesk_dir,$(4),$(2))
COMPILER_$(1)	:= $(2)
FLAGS_$(1)	:= $(strip $(KCXXFLAGS) $(5))
$(addprefix $(call libtesk_dir,$(4),$(2))/,libtesk.a libtesk.so libtesk.h) &: FORCE
	$(call submake,$(LIBTESK_DIR),COMPILER=$(2) CROSS_COMPILE=$(3) O=$(4) \
		KCXXFLAGS='$(strip $(KCXXFLAGS) $(5))')
endef

# --- Test programs --------------------------------------------------------------
#
# A test program is the tests of every routine, *_test.cpp, with doctest's
# main and the recording assertion routine.  Its sources compile once per
# kind of program into a folder of their own, and are relinked, not
# recompiled, when the library changes.

TEST_SRCS	:= $(notdir $(wildcard $(tests)/*_test.cpp)) test_main.cpp recorded_reports.cpp
TEST_CXXFLAGS	:= -std=c++17 -O1 -g -Wall -Wextra -Werror -I$(DOCTEST_INC)
SANITIZE	:= -fsanitize=address$(comma)undefined -fno-sanitize-recover=all

quiet_cmd_test_cxx = CXX     $(call shortname,$@)  [$(TKIND)]
cmd_test_cxx	= $(TCXX) $(TFLAGS) -MMD -MP -MF $@.d -MT $@ -c $< -o $@
made_test_cxx	= $@.d
quiet_cmd_test_ld = LD      $(call shortname,$@)  [$(TKIND)]
cmd_test_ld	= $(TCXX) $(TFLAGS) $(filter %.o %.a %.so,$^) $(TLDFLAGS) -o $@

# $(call test_objects,FOLDER,CXX,FLAGS,KIND,LIBDIR): compiles TEST_SRCS
# into FOLDER, with the header that the library's build in LIBDIR wrote;
# programs linked below it take CXX and FLAGS too.
define test_objects
$(1)/%: TCXX := $(2)
$(1)/%: TFLAGS := $(3) -I$(5)
$(1)/%: TKIND := $(4)
$(1)/%.o: $(tests)/%.cpp $(5)/libtesk.h FORCE
	$$(call if_changed,test_cxx)
TRACKED		+= $(addprefix $(1)/,$(TEST_SRCS:.cpp=.o))
endef

# $(call test_program,PROGRAM,LIBRARY,LDFLAGS): links the objects of its
# folder with LIBRARY, an archive or a shared object.  Programs are named,
# so that their objects are no intermediate files, which make would
# delete once the programs are linked.
define test_program
$(1): $(addprefix $(dir $(1)),$(TEST_SRCS:.cpp=.o)) $(2) FORCE
	$$(call if_changed,test_ld)
$(1): TLDFLAGS := $(3)
TRACKED		+= $(1)
endef
