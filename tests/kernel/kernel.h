/* SPDX-License-Identifier: ISC */
/*
 * The bare test kernels: what the shared code (console output, the
 * checks, the trap report, the assertion routine) and each machine
 * family's code give each other.
 *
 * Each family supplies its start code and vectors (start.S), a linker
 * script, and the hooks below; everything else is shared.
 */
#ifndef KERNEL_H
#define KERNEL_H

#include <stdarg.h>
#include <stddef.h>

typedef unsigned int u32;

#define PAGE_SIZE	4096

/* MSR[PR]: set while the processor runs in problem (user) state. */
#define MSR_PR		0x00004000

/* --- Supplied by each machine family ------------------------------- */

/*
 * Set up what the console, the reset and the guard pages need: called
 * by the start code, in supervisor state, before kmain.
 */
void machine_init(void);
/* The machine as the boot runner names it: from the core's PVR or the firmware. */
const char *machine_name(void);
/* Write one byte to the console, waiting as long as it takes. */
void cons_putc(int c);
/* Reset the machine, which makes qemu -no-reboot exit. */
void machine_reset(void) __attribute__((__noreturn__));

/*
 * Guard pages: page i (0 or 1) is PAGE_SIZE mapped bytes whose next page
 * is mapped to nothing, so that a read just past its end faults.  Returns
 * NULL, with the reason in *why, when the image maps none.
 */
unsigned char *machine_guard_page(int i, const char **why);

/* Checks of the family's own, run before the shared ones. */
void machine_checks(void);

/* --- Shared ------------------------------------------------------------ */

/*
 * One check, in the protocol of every suite (tests/ktap): each failure a
 * diagnostic line ("# WHAT") as it is found, then "ok N NAME" or "not ok N
 * NAME" as the check ends.  A check that cannot apply is "ok N NAME #
 * SKIP REASON" and asserts nothing.  An image built with CHECKS_CHOSEN runs
 * only the checks whose names hold it, ignoring case, as make check's T
 * chooses the test programs' cases: check_begin returns 0 for any other,
 * which its caller then leaves out.
 */
int check_begin(const char *fmt, ...) __attribute__((__format__(__printf__, 1, 2)));
void check_fail(const char *fmt, ...) __attribute__((__format__(__printf__, 1, 2)));
void check_end(void);
void check_skip(const char *name, const char *reason);

/* Console output: %s %d %u %x %c, a field width and a 0 flag. */
void kprintf(const char *fmt, ...) __attribute__((__format__(__printf__, 1, 2)));
void kvprintf(const char *fmt, va_list ap);
/* The same formatting into buf, always terminated; returns the length. */
size_t ksnprintf(char *buf, size_t size, const char *fmt, ...)
    __attribute__((__format__(__printf__, 3, 4)));
size_t kvsnprintf(char *buf, size_t size, const char *fmt, va_list ap);

void *memcpy(void *dst, const void *src, size_t n);
void *memset(void *dst, int c, size_t n);
int kstrcmp(const char *a, const char *b);

/*
 * Catching a data fault: onfault_set() returns 0 and arms the catch; a
 * data storage or data TLB interrupt taken while it is armed returns
 * from onfault_set() once more, with 1, after trap() has recorded what
 * faulted in fault_caught.  onfault_clear() disarms it.  Only the
 * registers a call preserves come back, as with setjmp.
 */
struct onfault {
	u32	regs[22];		/* r1, lr, cr, r13-r31 */
};
struct fault {
	const char	*trap;		/* the interrupt's name */
	u32		addr;		/* DEAR or DAR: the address that faulted */
	u32		pc;		/* SRR0: the instruction that faulted */
};

int onfault_set(struct onfault *of) __attribute__((__returns_twice__));
int onfault_arm(struct onfault *of);	/* onfault_set's second half */
void onfault_resume(struct onfault *of) __attribute__((__noreturn__));
void onfault_clear(void);
extern struct fault fault_caught;

/*
 * The machine-independent half of every vector: called by the family's
 * vectors with the interrupt's number and registers (the class's save
 * and restore pair).  It returns only to resume an armed fault catch,
 * with its context; any other interrupt is reported and resets.
 */
enum trap_kind {
	TRAP_DATA,		/* DSI, data TLB error: addr is DEAR or DAR */
	TRAP_ALIGN,		/* alignment: addr is DEAR or DAR */
	TRAP_OTHER,
};
struct trap_vector {
	const char	*name;
	const char	*srr;		/* "SRR", "CSRR" or "MCSRR" */
	const char	*areg;		/* "DEAR" or "DAR": the address */
	const char	*sreg;		/* "ESR" or "DSISR": the cause */
	enum trap_kind	kind;
};
struct onfault *trap(const struct trap_vector *v, u32 srr0, u32 srr1,
    u32 addr, u32 esr, u32 lr);

/* The checks, then the plan and the end marker; never returns. */
void kmain(void) __attribute__((__noreturn__));

#define END_MARKER	"kernel: end"

static inline u32
mfmsr(void)
{
	u32 msr;

	__asm__ volatile("mfmsr %0" : "=r"(msr));
	return msr;
}

static inline u32
mfpvr(void)
{
	u32 pvr;

	__asm__ volatile("mfpvr %0" : "=r"(pvr));
	return pvr;
}

#endif /* !KERNEL_H */
