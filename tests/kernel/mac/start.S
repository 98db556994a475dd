/* SPDX-License-Identifier: ISC */
/*
 * Start of the kernel for the classic PowerPC Macs (g3beige, mac99).
 *
 * Their firmware, OpenBIOS, enters _start with the memory unit on, its
 * own vectors in low memory, and r5 its client interface.  qemu has
 * loaded the image wherever the machine puts a kernel, not at its link
 * address, so this image is position-independent: it is linked at 0,
 * finds where it runs from the address of an instruction, and applies
 * its own relocations, all R_PPC_RELATIVE, before it touches any data.
 * Until then only PC-relative addressing is used.
 *
 * Then a cleared .bss, a stack, and C.
 */
	.section .text.start, "ax"
	.globl	_start
	.type	_start, @function
_start:
	mr	%r31, %r5		/* the client interface */
	bcl	20, 31, 1f		/* the link register: where 1 runs */
1:	mflr	%r30
	/* linked at 0: the address the image runs at is the offset */
	addis	%r29, %r30, (__image_start - 1b)@ha
	addi	%r29, %r29, (__image_start - 1b)@l
	addis	%r3, %r30, (__rela_start - 1b)@ha
	addi	%r3, %r3, (__rela_start - 1b)@l
	addis	%r4, %r30, (__rela_end - 1b)@ha
	addi	%r4, %r4, (__rela_end - 1b)@l
	li	%r27, 0			/* relocations applied */
	li	%r28, 0			/* relocations of another type */

	/* Elf32_Rela: r_offset, r_info, r_addend */
2:	cmplw	%r3, %r4
	bge	4f
	lwz	%r5, 4(%r3)
	clrlwi	%r5, %r5, 24		/* ELF32_R_TYPE */
	cmpwi	%r5, 22			/* R_PPC_RELATIVE */
	beq	3f
	addi	%r28, %r28, 1		/* left alone; C reports it */
	addi	%r3, %r3, 12
	b	2b
3:	lwz	%r5, 0(%r3)
	lwz	%r6, 8(%r3)
	add	%r6, %r6, %r29		/* *(base + offset) = base + addend */
	stwx	%r6, %r5, %r29
	addi	%r27, %r27, 1
	addi	%r3, %r3, 12
	b	2b
4:
	addis	%r3, %r30, (__bss_start - 1b)@ha
	addi	%r3, %r3, (__bss_start - 1b)@l
	addis	%r4, %r30, (__bss_end - 1b)@ha
	addi	%r4, %r4, (__bss_end - 1b)@l
	li	%r0, 0
5:	cmplw	%r3, %r4
	bge	6f
	stw	%r0, 0(%r3)
	addi	%r3, %r3, 4
	b	5b
6:
	addis	%r1, %r30, (__stack_top - 1b)@ha
	addi	%r1, %r1, (__stack_top - 1b)@l
	stwu	%r0, -16(%r1)

	/* What the start saw, for C: the boot facts (mac/mac.c) */
	addis	%r3, %r30, (mac_boot - 1b)@ha
	addi	%r3, %r3, (mac_boot - 1b)@l
	stw	%r31, 0(%r3)		/* client interface */
	stw	%r29, 4(%r3)		/* where the image runs */
	stw	%r27, 8(%r3)		/* relocations applied */
	stw	%r28, 12(%r3)		/* relocations of another type */

	bl	machine_init		/* the console, the BAT, the vectors */
	bl	kmain			/* never returns */
	b	.
	.size	_start, . - _start

	.section .note.GNU-stack, "", @progbits
