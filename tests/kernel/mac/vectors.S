/* SPDX-License-Identifier: ISC */
/*
 * The classic vectors.  mac.c copies mac_vector to every vector offset
 * in low memory and stores the address of mac_vector_common in its last
 * word; a vector finds its own offset from its address.  The processor
 * takes an interrupt with translation off, and the image runs where it
 * lies in RAM, so the common code can run as it is, then turns
 * translation back on (the BAT maps the RAM one to one) for the C code
 * and the firmware's console.
 *
 * mac_trap() either resets the machine or hands back a fault catch to
 * resume, with the MSR that the fault interrupted.
 */
	.text
	.globl	mac_vector, mac_vector_slot, mac_vector_end
mac_vector:
	mflr	%r8			/* the interrupted link register */
	bcl	20, 31, 1f
1:	mflr	%r3
	lwz	%r9, (mac_vector_slot - 1b)(%r3)
	mtctr	%r9
	rlwinm	%r3, %r3, 0, 16, 23	/* the vector's offset: 0x300, ... */
	bctr
mac_vector_slot:
	.long	0
mac_vector_end:

	.globl	mac_vector_common
	.type	mac_vector_common, @function
mac_vector_common:
	mfspr	%r4, 26			/* SRR0 */
	mfspr	%r5, 27			/* SRR1 */
	mfspr	%r6, 19			/* DAR */
	mfspr	%r7, 18			/* DSISR */
	mr	%r31, %r5		/* kept for the resume */
	bcl	20, 31, 2f
2:	mflr	%r30
	addis	%r1, %r30, (__trap_stack_top - 2b)@ha
	addi	%r1, %r1, (__trap_stack_top - 2b)@l
	li	%r0, 0
	stwu	%r0, -16(%r1)
	mfmsr	%r0
	ori	%r0, %r0, 0x30		/* MSR[IR, DR] */
	mtmsr	%r0
	isync
	bl	mac_trap
	/* r3: the catch; resume in onfault_resume with the faulted MSR */
	addis	%r4, %r30, (onfault_resume - 2b)@ha
	addi	%r4, %r4, (onfault_resume - 2b)@l
	mtspr	26, %r4
	mtspr	27, %r31
	rfi
	.size	mac_vector_common, . - mac_vector_common

	.section .note.GNU-stack, "", @progbits
