# What the makefiles of the tests share: how a suite is declared and run,
# and how a test program is built.  Included after Makefile.include,
# Makefile.toolchain and libtesk.mk.

COMPILERS	?= gcc clang
DOCTEST_INC	?= /usr/include/doctest
tests		:= $(srctree)/tests

# --- Suites ---------------------------------------------------------------------
#
# A suite is one line of its makefile:
#
#   $(eval $(call suite,ID,LABEL,PREREQUISITES,COMMAND[,FLAGS]))
#
# Its log is $(R)/ID.log, which tests/run-suite writes from what COMMAND
# prints, run by bash in a scratch folder of its own ($WORK); its checks
# are the log's "ok", "FAIL" and "skip" lines.  FLAGS: "long" shows a
# line when the suite starts; "recursive" lets it run makes of its own
# that share this one's job slots (not under make -n).  Suites run every
# time, side by side under make -j; SUITES lists them in order, for
# tests/report-suites.  LABEL and COMMAND spell a comma $(comma).  run-suite
# takes the place of the recipe's shell, so that a signal to make reaches
# it, and through it the suite.

SUITES		:=
dry_run		= $(findstring n,$(firstword -$(MAKEFLAGS)))
run_suite	= $(Q)$(call record_outputs,$(basename $@).result $(basename $@).work); \
		  exec $(tests)/run-suite $(basename $@) '$(call escsq,$(LABEL))' '$(call escsq,$(COMMAND))' $(1)

define suite
$(R)/$(1).log: LABEL := $(2)
$(R)/$(1).log: COMMAND := $(4)
$(R)/$(1).log: $(3) FORCE
	$(if $(filter recursive,$(5)),+$$(if $$(dry_run),@echo '  (make -n: $(1) is not run)',$$(call run_suite,$(filter long,$(5)))),$$(call run_suite,$(filter long,$(5))))
SUITES		+= $(R)/$(1)
endef

# The list of a make's suites, in order, for the report.
quiet_cmd_suites = GEN     $(call shortname,$@)
cmd_suites	= printf '%s\n' $(SUITES) > $@

# --- Test programs --------------------------------------------------------------
#
# A test program is the tests of every routine, *_test.cpp, with doctest's
# main and the recording assertion routine.  Its sources compile once per
# kind of program into a folder of their own, and are relinked, not
# recompiled, when the library changes.

TEST_SRCS	:= $(notdir $(wildcard $(tests)/*_test.cpp)) test_main.cpp recorded_reports.cpp
TEST_CXXFLAGS	:= -std=c++17 -O1 -g -Wall -Wextra -Werror \
		   -I$(LIBTESK_DIR) -I$(DOCTEST_INC)
SANITIZE	:= -fsanitize=address$(comma)undefined -fno-sanitize-recover=all

quiet_cmd_test_cxx = CXX     $(call shortname,$@)  [$(TKIND)]
cmd_test_cxx	= $(TCXX) $(TFLAGS) -MMD -MP -MF $@.d -MT $@ -c $< -o $@
made_test_cxx	= $@.d
quiet_cmd_test_ld = LD      $(call shortname,$@)  [$(TKIND)]
cmd_test_ld	= $(TCXX) $(TFLAGS) $(filter %.o %.a %.so,$^) $(TLDFLAGS) -o $@

# $(call test_objects,FOLDER,CXX,FLAGS,KIND): compiles TEST_SRCS into
# FOLDER; programs linked below it take CXX and FLAGS too.
define test_objects
$(1)/%: TCXX := $(2)
$(1)/%: TFLAGS := $(3)
$(1)/%: TKIND := $(4)
$(1)/%.o: $(tests)/%.cpp FORCE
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
