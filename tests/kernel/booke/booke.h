/* SPDX-License-Identifier: ISC */
/*
 * Book E special-purpose registers that the bare kernels use, for C and
 * assembly alike.  The e500 and the 440 share these numbers.
 */
#ifndef BOOKE_H
#define BOOKE_H

#define SPRN_SRR0	26
#define SPRN_SRR1	27
#define SPRN_PID	48
#define SPRN_CSRR0	58
#define SPRN_CSRR1	59
#define SPRN_DEAR	61
#define SPRN_ESR	62
#define SPRN_IVPR	63
#define SPRN_DBCR0	308
#define SPRN_IVOR(n)	(400 + (n))	/* IVOR0-IVOR15 */
#define SPRN_MCSRR0	570
#define SPRN_MCSRR1	571

/* The machine check has a save pair of its own on the e500 and the 440x5. */
#define MCHECK_SRR0	SPRN_MCSRR0
#define MCHECK_SRR1	SPRN_MCSRR1
#define MCHECK_NAME	"MCSRR"

/*
 * The guard pages of both machines, mapped by each: page i at
 * GUARD_VIRT + 2 * i * PAGE_SIZE, and the page after it left unmapped.
 */
#define GUARD_VIRT	0x70000000

/* The interrupts of Book E, in the order of their IVORs. */
#define BOOKE_VECTORS	16

#endif /* !BOOKE_H */
