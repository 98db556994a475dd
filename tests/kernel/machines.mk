# SPDX-License-Identifier: ISC
# The machines that the bare kernels boot on, for the makefiles that
# build and boot them (tests/kernel/Makefile, tests/target.mk).
#
# Each machine is one file of machines/, named as qemu's -M and boot
# name it, as KUnit's runner keeps one file per qemu configuration:
# "image:" the image it boots (IMAGE.elf, built here), "qemu:" its
# options, "starts:" how the image comes to run, for the docs, and,
# where it is not the machine's own, "names:" the name that the image
# gives the machine it finds itself on.  tests/kernel/boot reads the
# options and that name from there too.  A machine of an
# image that is built already is one file; one of a new family brings its
# start code and its image's lines in tests/kernel/Makefile.

MACHINES_DIR	:= $(srctree)/tests/kernel/machines
KERNEL_MACHINES	:= $(sort $(notdir $(wildcard $(MACHINES_DIR)/*)))
# $(call machine_fact,MACHINE,FACT): FACT of MACHINE's file.
machine_fact	= $(shell sed -n 's/^$(2):[[:space:]]*//p' $(MACHINES_DIR)/$(1))
KERNEL_IMAGES	:= $(sort $(foreach m,$(KERNEL_MACHINES),$(call machine_fact,$(m),image)))
