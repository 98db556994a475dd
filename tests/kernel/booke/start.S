/* SPDX-License-Identifier: ISC */
/*
 * Start of the Book E kernels (e500, 440).  qemu loads the ELF at its
 * link address and enters _start in supervisor state, with the memory
 * unit on and a TLB entry that maps the RAM one to one: nothing needs to
 * move, so this image is linked for a fixed address.
 *
 * A stack, a cleared .bss, the vectors, then C.
 */
#include "booke.h"

	.section .text.start, "ax"
	.globl	_start
	.type	_start, @function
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
	stw	%r0, 0(%r3)		/* the script aligns .bss to 4 */
	addi	%r3, %r3, 4
	b	1b
2:
	bl	booke_set_vectors
	bl	machine_init		/* the console, the reset, the TLB */
	bl	kmain			/* never returns */
	b	.
	.size	_start, . - _start

	.section .note.GNU-stack, "", @progbits
