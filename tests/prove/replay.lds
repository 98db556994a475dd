/* SPDX-License-Identifier: ISC */
/* replay-main: the library's code on its own, between __routine_start and
 * __routine_end, so that qemu logs it and nothing else. */
ENTRY(_start)
SECTIONS
{
	. = 0x10000000;
	.routine : {
		__routine_start = .;
		*libtesk.a:*(.text .text.*)
		__routine_end = .;
	}
	.text : { *(.text .text.*) }
	.rodata : { *(.rodata .rodata.*) }
	.got2 : { *(.got2) }
	.data : { *(.data .data.* .sdata .sdata.*) }
	.bss : { *(.bss .bss.* .sbss .sbss.* COMMON) }
	/DISCARD/ : { *(.comment .note.* .eh_frame .gnu.attributes) }
}
