/* SPDX-License-Identifier: ISC */
/*
 * qemu's bamboo machine: an AMCC 440EP, a 440 core.
 *
 * qemu enters the image with two TLB entries of its own that map the
 * whole 32-bit space one to one, so nothing would ever fault.  This
 * image sets the TLB up as a kernel does: it rewrites those two entries
 * as RAM (256 MiB at 0) and as the UART's page, caching inhibited and
 * guarded, and adds the two guard pages.  The device tree that qemu
 * loads (bamboo.dtb) and its memory map (info mtree) give the UART at
 * physical 0x0_ef60_0300; the core resets through DBCR0.
 */
#include "kernel.h"
#include "ns16550.h"
#include "booke/booke.h"

/* The three words of a 440 TLB entry, as tlbwe writes them. */
#define TLB0_VALID	0x00000200
#define TLB0_SIZE(s)	((u32)(s) << 4)
#define SIZE_4K		1
#define SIZE_256M	9
#define TLB2_I		0x00000400		/* caching inhibited */
#define TLB2_G		0x00000100		/* guarded */
#define TLB2_SX		0x00000004
#define TLB2_SW		0x00000002
#define TLB2_SR		0x00000001

#define DBCR0_RST_SYSTEM 0x30000000

#define UART_PAGE	0xef600000
#define UART0		(UART_PAGE + 0x300)

/* As on the e500: each page mapped alone, the page after it not at all. */
static unsigned char guard_mem[2][PAGE_SIZE] __attribute__((__aligned__(PAGE_SIZE)));

/* Entry i maps virt to the 32-bit physical phys (ERPN 0), TID 0. */
static void
tlb_write(int i, u32 virt, u32 phys, int size, u32 attr)
{
	__asm__ volatile(
		"tlbwe	%1, %0, 0\n\t"
		"tlbwe	%2, %0, 1\n\t"
		"tlbwe	%3, %0, 2\n\t"
		"isync"
		:
		: "r"(i), "r"(virt | TLB0_VALID | TLB0_SIZE(size)),
		  "r"(phys), "r"(attr)
		: "memory");
}

void
machine_init(void)
{
	/*
	 * Entry 0 maps this code now; rewritten, it still maps it to the
	 * same place at every step.
	 */
	tlb_write(0, 0, 0, SIZE_256M, TLB2_SX | TLB2_SW | TLB2_SR);
	tlb_write(1, UART_PAGE, UART_PAGE, SIZE_4K,
	    TLB2_I | TLB2_G | TLB2_SW | TLB2_SR);
	for (int i = 0; i < 2; i++)
		tlb_write(2 + i, GUARD_VIRT + 2 * i * PAGE_SIZE,
		    (u32)guard_mem[i], SIZE_4K, TLB2_SW | TLB2_SR);
}

const char *
machine_name(void)
{
	return "bamboo";
}

void
cons_putc(int c)
{
	ns16550_putc((volatile unsigned char *)UART0, c);
}

void
machine_reset(void)
{
	__asm__ volatile("mtspr %0, %1" :: "i"(SPRN_DBCR0), "r"(DBCR0_RST_SYSTEM));
	for (;;)
		;
}
