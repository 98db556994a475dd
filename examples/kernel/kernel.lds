/* SPDX-License-Identifier: ISC */
/* The example kernel, linked where qemu's bamboo loads and enters it. */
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
		*(.text.start)
		*(.text .text.*)
	} :text
	/* The linker's build ID, which gcc asks for. */
	.note.gnu.build-id : {
		*(.note.gnu.build-id)
	}
	.rodata : {
		*(.rodata .rodata.*)
	}
	/*
	 * libtesk's position-independent code finds the addresses of its
	 * strings here; the link fills them in.
	 */
	.got2 : {
		*(.got2)
	} :data
	.data : {
		*(.data .data.*)
	}
	.bss : {
		__bss_start = .;
		*(.bss .bss.* COMMON)
		. = ALIGN(4);
		__bss_end = .;
	}
	.stack (NOLOAD) : {
		. = ALIGN(16) + 0x4000;
		__stack_top = .;
	}

	/DISCARD/ : {
		*(.eh_frame .comment .note.GNU-stack)
	}
}
