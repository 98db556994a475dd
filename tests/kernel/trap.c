/* SPDX-License-Identifier: ISC */
/*
 * What every vector ends in: a data fault that a check expects goes back
 * to the check's catch; anything else is printed, with the address that
 * faulted and the instruction, and the machine is reset.  No interrupt
 * returns to the code it interrupted, so a fault never hangs the image
 * and never lets it run on past a wrong access.
 */
#include "kernel.h"

struct fault fault_caught;
static struct onfault *armed;
static int in_trap;

int
onfault_arm(struct onfault *of)
{
	armed = of;
	return 0;
}

void
onfault_clear(void)
{
	armed = NULL;
}

struct onfault *
trap(const struct trap_vector *v, u32 srr0, u32 srr1, u32 addr, u32 esr,
    u32 lr)
{
	if (armed != NULL && v->kind == TRAP_DATA && !in_trap) {
		struct onfault *of = armed;

		armed = NULL;
		fault_caught.trap = v->name;
		fault_caught.addr = addr;
		fault_caught.pc = srr0;
		return of;
	}

	/*
	 * A fault while reporting one: the console itself is broken, so
	 * reset at once; if even that faults, stop here, and the boot's
	 * timeout reports it.
	 */
	if (in_trap++) {
		if (in_trap == 2)
			machine_reset();
		for (;;)
			;
	}
	kprintf("# trap: %s\n", v->name);
	kprintf("#   %s0 0x%08x  %s1 0x%08x  LR 0x%08x\n", v->srr, srr0,
	    v->srr, srr1, lr);
	if (v->kind != TRAP_OTHER)
		kprintf("#   %s 0x%08x  %s 0x%08x\n", v->areg, addr,
		    v->sreg, esr);
	else
		kprintf("#   %s 0x%08x\n", v->sreg, esr);
	machine_reset();
}
