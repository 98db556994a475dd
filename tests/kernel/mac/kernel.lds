/* SPDX-License-Identifier: ISC */
/*
 * The classic Mac kernel: linked at 0 and position-independent; the
 * start code applies the relocations between __rela_start and
 * __rela_end for wherever the firmware placed it.
 */
OUTPUT_FORMAT("elf32-powerpc")
OUTPUT_ARCH(powerpc:common)
ENTRY(_start)

PHDRS
{
	text PT_LOAD FLAGS(5);		/* R X */
	data PT_LOAD FLAGS(6);		/* R W */
	dynamic PT_DYNAMIC;
}

SECTIONS
{
	. = 0;
	__image_start = .;

	.text : {
		*(.text.start)
		*(.text .text.*)
		*(.glink)
	} :text
	.rodata : {
		*(.rodata .rodata.*)
		*(.sdata2 .sdata2.*)		/* empty with -mno-sdata */
	}
	/* The linker's build ID, which gcc asks for by default. */
	.note.gnu.build-id : {
		*(.note.gnu.build-id)
	}
	/* The dynamic linker's tables, which nothing but the start reads. */
	.dynsym : { *(.dynsym) }
	.dynstr : { *(.dynstr) }
	.gnu.hash : { *(.gnu.hash) }
	.hash : { *(.hash) }
	.interp : { *(.interp) }
	.gnu.version : { *(.gnu.version .gnu.version_d .gnu.version_r) }
	.rela.dyn : {
		__rela_start = .;
		*(.rela.*)
		__rela_end = .;
	}

	. = ALIGN(4096);
	/*
	 * The library's position-independent code finds the addresses of
	 * its strings in .got2; as the image's own .got, each slot holds a
	 * link address that the start code relocates.
	 */
	.got2 : {
		*(.got2)
	} :data
	.got : {
		*(.got .got.plt)
	}
	.data : {
		*(.data .data.*)
		*(.sdata .sdata.*)		/* empty with -mno-sdata */
		*(.iplt .branch_lt .plt)
	}
	.dynamic : {
		*(.dynamic)
	} :data :dynamic
	.bss : {
		. = ALIGN(4);
		__bss_start = .;
		*(.bss .bss.* COMMON)
		*(.dynbss .dynsbss)
		. = ALIGN(4);
		__bss_end = .;
	} :data
	.stack : {
		. = ALIGN(16);
		. += 0x4000;
		__stack_top = .;
		. += 0x1000;
		__trap_stack_top = .;
	}

	/* Not loaded: for the debugger. */
	.debug_info 0 : { *(.debug_info) }
	.debug_abbrev 0 : { *(.debug_abbrev) }
	.debug_line 0 : { *(.debug_line) }
	.debug_line_str 0 : { *(.debug_line_str) }
	.debug_str 0 : { *(.debug_str) }
	.debug_aranges 0 : { *(.debug_aranges) }
	.debug_rnglists 0 : { *(.debug_rnglists) }
	.debug_loclists 0 : { *(.debug_loclists) }
	.debug_frame 0 : { *(.debug_frame) }
	/* DWARF 5, as clang writes it. */
	.debug_str_offsets 0 : { *(.debug_str_offsets) }
	.debug_addr 0 : { *(.debug_addr) }
	.debug_names 0 : { *(.debug_names) }
	.debug_macro 0 : { *(.debug_macro) }
	.symtab 0 : { *(.symtab) }
	.strtab 0 : { *(.strtab) }
	.shstrtab 0 : { *(.shstrtab) }

	/DISCARD/ : {
		*(.eh_frame .eh_frame_hdr .comment .note.GNU-stack .gnu.attributes)
	}
}
