/* SPDX-License-Identifier: ISC */
/*
 * The Book E kernels: linked for where qemu loads them and runs them, in
 * RAM mapped one to one.
 */
OUTPUT_FORMAT("elf32-powerpc")
OUTPUT_ARCH(powerpc:common)
ENTRY(_start)

/* Code and constants read-only, data writable: no segment is both. */
PHDRS
{
	text PT_LOAD FLAGS(5);		/* R X */
	data PT_LOAD FLAGS(6);		/* R W */
}

SECTIONS
{
	. = 0x00100000;

	.text : {
		KEEP(*(.vectors))		/* first: IVPR needs 64 KiB alignment */
		*(.text.start)
		*(.text .text.*)
		*(.glink)			/* call stubs: none in a static link */
	} :text
	.rodata : {
		*(.rodata .rodata.*)
		*(.sdata2 .sdata2.*)		/* empty with -mno-sdata */
	}
	/* The linker's build ID, which gcc asks for by default. */
	.note.gnu.build-id : {
		*(.note.gnu.build-id)
	}
	/*
	 * The library's position-independent code finds the addresses of
	 * its strings in .got2; the link fills them in, and they must be
	 * loaded with the rest.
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
		*(.iplt .branch_lt)
	}
	/* Run where linked, the image must need no relocation at run time. */
	.rela.dyn : {
		*(.rela.*)
	}
	ASSERT(SIZEOF(.rela.dyn) == 0, "a fixed-address kernel with run-time relocations")
	.bss : {
		. = ALIGN(4);
		__bss_start = .;
		*(.bss .bss.* COMMON)
		. = ALIGN(4);
		__bss_end = .;
	}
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
		*(.eh_frame .comment .note.GNU-stack .gnu.attributes)
	}
}
