/* SPDX-License-Identifier: ISC */
/* The Book E interrupts by number, as booke/vectors.S passes them. */
#include "kernel.h"
#include "booke.h"

/* Turns a Book E interrupt number into its name, register labels and kind, and hands these with
   the saved registers to the shared trap(), whose returned context goes back to the vector code. */
#define V(name, srr, kind)	{ name, srr, "DEAR", "ESR", kind }

/* Indexed by interrupt number, so the order must follow the IVORs: 13 gives the data TLB error,
   and the extra last entry is 16. */
static const struct trap_vector booke_vectors[BOOKE_VECTORS + 1] = {
	V("critical input", "CSRR", TRAP_OTHER),
	V("machine check", MCHECK_NAME, TRAP_OTHER),
	V("data storage", "SRR", TRAP_DATA),
	V("instruction storage", "SRR", TRAP_OTHER),
	V("external input", "SRR", TRAP_OTHER),
	V("alignment", "SRR", TRAP_ALIGN),
	V("program", "SRR", TRAP_OTHER),
	V("floating point unavailable", "SRR", TRAP_OTHER),
	V("system call", "SRR", TRAP_OTHER),
	V("auxiliary processor unavailable", "SRR", TRAP_OTHER),
	V("decrementer", "SRR", TRAP_OTHER),
	V("fixed-interval timer", "SRR", TRAP_OTHER),
	V("watchdog", "CSRR", TRAP_OTHER),
	V("data TLB error", "SRR", TRAP_DATA),
	V("instruction TLB error", "SRR", TRAP_OTHER),
	V("debug", "CSRR", TRAP_OTHER),
	V("interrupt with no IVOR set", "SRR", TRAP_OTHER),
};

struct onfault *booke_trap(u32 n, u32 srr0, u32 srr1, u32 dear, u32 esr, u32 lr);

struct onfault *
booke_trap(u32 n, u32 srr0, u32 srr1, u32 dear, u32 esr, u32 lr)
{
	/* n must lie in 0 to BOOKE_VECTORS, the table's last index. */
	return trap(&booke_vectors[n], srr0, srr1, dear, esr, lr);
}
