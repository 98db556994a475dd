/* SPDX-License-Identifier: ISC */
/*
 * The Book E vectors: IVPR holds the upper half of their base, which is
 * 64 KiB aligned, and each IVOR the offset of one.  Every vector takes
 * its number, its save and restore pair and the link register into the
 * common code, which hands them to trap() on a stack of its own: the
 * interrupted stack may be what faulted.  trap() either resets the
 * machine or hands back a fault catch to resume, with the MSR that the
 * fault interrupted (still in SRR1).
 *
 * An IVOR that is never set stays 0, and so lands at IVPR + 0, where a
 * vector of its own says so.
 */
#include "booke.h"

#define VECTOR(n, srr0, srr1)		\
	.balign	16;			\
vector_##n:				\
	li	%r3, n;			\
	mfspr	%r4, srr0;		\
	mfspr	%r5, srr1;		\
	b	vector_common

	.section .vectors, "ax"
	.balign	0x10000
vectors:
	VECTOR(16, SPRN_SRR0, SPRN_SRR1)	/* no IVOR set */
	VECTOR(0, SPRN_CSRR0, SPRN_CSRR1)	/* critical input */
	VECTOR(1, MCHECK_SRR0, MCHECK_SRR1)	/* machine check */
	VECTOR(2, SPRN_SRR0, SPRN_SRR1)		/* data storage */
	VECTOR(3, SPRN_SRR0, SPRN_SRR1)		/* instruction storage */
	VECTOR(4, SPRN_SRR0, SPRN_SRR1)		/* external input */
	VECTOR(5, SPRN_SRR0, SPRN_SRR1)		/* alignment */
	VECTOR(6, SPRN_SRR0, SPRN_SRR1)		/* program */
	VECTOR(7, SPRN_SRR0, SPRN_SRR1)		/* floating point unavailable */
	VECTOR(8, SPRN_SRR0, SPRN_SRR1)		/* system call */
	VECTOR(9, SPRN_SRR0, SPRN_SRR1)		/* auxiliary processor unavailable */
	VECTOR(10, SPRN_SRR0, SPRN_SRR1)	/* decrementer */
	VECTOR(11, SPRN_SRR0, SPRN_SRR1)	/* fixed-interval timer */
	VECTOR(12, SPRN_CSRR0, SPRN_CSRR1)	/* watchdog */
	VECTOR(13, SPRN_SRR0, SPRN_SRR1)	/* data TLB error */
	VECTOR(14, SPRN_SRR0, SPRN_SRR1)	/* instruction TLB error */
	VECTOR(15, SPRN_CSRR0, SPRN_CSRR1)	/* debug */

vector_common:
	mflr	%r8
	mfspr	%r6, SPRN_DEAR
	mfspr	%r7, SPRN_ESR
	lis	%r1, __trap_stack_top@ha
	addi	%r1, %r1, __trap_stack_top@l
	li	%r0, 0
	stwu	%r0, -16(%r1)
	bl	booke_trap
	lis	%r4, onfault_resume@ha	/* r3: the catch */
	addi	%r4, %r4, onfault_resume@l
	mtspr	SPRN_SRR0, %r4
	rfi

	.text
	.globl	booke_set_vectors
	.type	booke_set_vectors, @function
booke_set_vectors:
	lis	%r3, vectors@h
	mtspr	SPRN_IVPR, %r3
#define SET_IVOR(n)	li %r3, vector_##n - vectors; mtspr SPRN_IVOR(n), %r3
	SET_IVOR(0); SET_IVOR(1); SET_IVOR(2); SET_IVOR(3)
	SET_IVOR(4); SET_IVOR(5); SET_IVOR(6); SET_IVOR(7)
	SET_IVOR(8); SET_IVOR(9); SET_IVOR(10); SET_IVOR(11)
	SET_IVOR(12); SET_IVOR(13); SET_IVOR(14); SET_IVOR(15)
	isync
	blr
	.size	booke_set_vectors, . - booke_set_vectors

	.section .note.GNU-stack, "", @progbits
