/* SPDX-License-Identifier: ISC */
/*
 * Entry of the example kernel.  qemu's bamboo loads the ELF where it is
 * linked and enters _start in supervisor state, with the memory unit
 * mapping the 32-bit address space one to one: a stack and a cleared
 * .bss are all that C needs.
 */
	.section .text.start, "ax"
	.globl	_start
_start:
	lis	%r1, __stack_top@ha
	addi	%r1, %r1, __stack_top@l
	li	%r0, 0
	stwu	%r0, -16(%r1)		/* a null back chain ends the stack */

	lis	%r3, __bss_start@ha
	addi	%r3, %r3, __bss_start@l
	lis	%r4, __bss_end@ha
	addi	%r4, %r4, __bss_end@l
1:	cmplw	%r3, %r4
	bge	2f
	stw	%r0, 0(%r3)		/* kernel.lds aligns .bss to 4 */
	addi	%r3, %r3, 4
	b	1b
2:	bl	kmain			/* does not return */
	b	.

	.section .note.GNU-stack, "", @progbits
