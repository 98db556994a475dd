# SPDX-License-Identifier: ISC
# The library's facts, for its own build and for the makefiles that test
# and measure it: its version and SONAME, its interface, and where each
# build of it goes.  Included after Makefile.include.

LIBTESK_DIR	:= $(srctree)/lib/libtesk
LIBTESK_VERSION	:= $(shell $(srctree)/scripts/version $(LIBTESK_DIR)/VERSION 2> /dev/null)
ifeq ($(LIBTESK_VERSION),)
$(error $(shell $(srctree)/scripts/version $(LIBTESK_DIR)/VERSION 2>&1))
endif
LIBTESK_VERSION_PARTS := $(subst ., ,$(LIBTESK_VERSION))
LIBTESK_SONAME	:= libtesk.so.$(word 1,$(LIBTESK_VERSION_PARTS))

# The link-name prefix of every global symbol the library defines or
# refers to, and the export list that names its interface.
SYMPREFIX	:= teskns_
LIBTESK_MAP	:= $(LIBTESK_DIR)/libtesk.map
LIBTESK_EXPORTS	:= $(shell $(srctree)/scripts/interface $(LIBTESK_MAP) exports)

# $(call compiler_O,OUTPUT_ROOT,COMPILER): where a compiler's builds go
# below an output root: gcc's to the root itself, clang's to its clang
# folder.  $(call libtesk_dir,OUTPUT_ROOT,COMPILER): the folder of one
# build, which holds libtesk.a, libtesk.so.$(LIBTESK_VERSION) and its
# links.
compiler_O	= $(1)$(if $(filter clang,$(2)),/clang)
libtesk_dir	= $(call compiler_O,$(1),$(2))/lib/libtesk
