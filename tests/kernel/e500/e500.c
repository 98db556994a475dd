/* SPDX-License-Identifier: ISC */
/*
 * qemu's ppce500 machine (the MPC8544DS board), with its default e500v2
 * core or -cpu e500mc.
 *
 * qemu enters the image with TLB1 entry 0 mapping the first 64 MiB of RAM
 * one to one, and nothing else: the peripherals' block (CCSR) lies at the
 * 36-bit physical address 0xf_e000_0000, so this image maps it itself.
 * Its device tree (-M ppce500,dumpdtb=FILE) gives the UART at CCSR +
 * 0x4500 and the global utilities, whose reset control register resets
 * the machine, at CCSR + 0xe0000.
 */
#include "kernel.h"
#include "ns16550.h"
#include "booke/booke.h"

#define SPRN_MAS0	624
#define SPRN_MAS1	625
#define SPRN_MAS2	626
#define SPRN_MAS3	627
#define SPRN_MAS7	944

#define MAS0_TLBSEL1	0x10000000
#define MAS0_ESEL(n)	((u32)(n) << 16)
#define MAS1_VALID	0x80000000
#define MAS1_IPROT	0x40000000
#define MAS1_TSIZE(t)	((u32)(t) << 8)		/* 4^t KiB */
#define TSIZE_4K	1
#define TSIZE_1M	5
#define MAS2_I		0x08			/* caching inhibited */
#define MAS2_G		0x02			/* guarded */
#define MAS3_SR		0x01			/* supervisor read */
#define MAS3_SW		0x04			/* supervisor write */

/* CCSR: physical 0xf_e000_0000, 1 MiB, mapped here. */
#define CCSR_PHYS_HI	0xf
#define CCSR_PHYS_LO	0xe0000000
#define CCSR_VIRT	0xfe000000
#define UART0		(CCSR_VIRT + 0x4500)
#define GUTS_RSTCR	(CCSR_VIRT + 0xe00b0)	/* reset control register */
#define RSTCR_HRESET	0x2			/* a hard reset of the device */

/*
 * Guard pages: two 4 KiB pages, each mapped alone at an address where
 * no other entry maps anything, so the page after each faults.  Their
 * memory is RAM of the image's own.
 */
static unsigned char guard_mem[2][PAGE_SIZE] __attribute__((__aligned__(PAGE_SIZE)));

static void
tlb1_write(int esel, u32 virt, u32 phys_hi, u32 phys_lo, int tsize,
    u32 wimge, u32 perms)
{
	__asm__ volatile(
		"mtspr	%[mas0], %0\n\t"
		"mtspr	%[mas1], %1\n\t"
		"mtspr	%[mas2], %2\n\t"
		"mtspr	%[mas3], %3\n\t"
		"mtspr	%[mas7], %4\n\t"
		"isync\n\t"
		"tlbwe\n\t"
		"isync"
		:
		: "r"(MAS0_TLBSEL1 | MAS0_ESEL(esel)),
		  "r"(MAS1_VALID | MAS1_IPROT | MAS1_TSIZE(tsize)),
		  "r"(virt | wimge), "r"(phys_lo | perms), "r"(phys_hi),
		  [mas0] "i"(SPRN_MAS0), [mas1] "i"(SPRN_MAS1),
		  [mas2] "i"(SPRN_MAS2), [mas3] "i"(SPRN_MAS3),
		  [mas7] "i"(SPRN_MAS7)
		: "memory");
}

void
machine_init(void)
{
	tlb1_write(1, CCSR_VIRT, CCSR_PHYS_HI, CCSR_PHYS_LO, TSIZE_1M,
	    MAS2_I | MAS2_G, MAS3_SR | MAS3_SW);
	for (int i = 0; i < 2; i++)
		tlb1_write(2 + i, GUARD_VIRT + 2 * i * PAGE_SIZE, 0,
		    (u32)guard_mem[i], TSIZE_4K, 0, MAS3_SR | MAS3_SW);
}

const char *
machine_name(void)
{
	/* PVR version 0x8023: e500mc; 0x8020 and 0x8021: e500v1, e500v2 */
	return (mfpvr() >> 16) == 0x8023 ? "ppce500-e500mc" : "ppce500";
}

void
cons_putc(int c)
{
	ns16550_putc((volatile unsigned char *)UART0, c);
}

void
machine_reset(void)
{
	*(volatile u32 *)GUTS_RSTCR = RSTCR_HRESET;
	for (;;)
		;
}
