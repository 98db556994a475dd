/* SPDX-License-Identifier: ISC */
/*
 * The fault catch's context, as setjmp keeps it: the stack pointer, the
 * return address, the condition register and the registers that a call
 * preserves (r13-r31).  r2 is never changed by this kernel, so it is not
 * kept.  The offsets match struct onfault.
 */
	.text

	.globl	onfault_set
	.type	onfault_set, @function
onfault_set:
	stw	%r1, 0(%r3)
	mflr	%r0
	stw	%r0, 4(%r3)
	mfcr	%r0
	stw	%r0, 8(%r3)
	stmw	%r13, 12(%r3)
	b	onfault_arm		/* arms it, returns 0 */
	.size	onfault_set, . - onfault_set

/* Entered from a vector by rfi, with r3 the context: onfault_set returns 1. */
	.globl	onfault_resume
	.type	onfault_resume, @function
onfault_resume:
	lwz	%r1, 0(%r3)
	lwz	%r0, 4(%r3)
	mtlr	%r0
	lwz	%r0, 8(%r3)
	mtcr	%r0
	lmw	%r13, 12(%r3)
	li	%r3, 1
	blr
	.size	onfault_resume, . - onfault_resume

	.section .note.GNU-stack, "", @progbits
