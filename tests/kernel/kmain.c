/* SPDX-License-Identifier: ISC */
/*
 * The kernel proper: its checks on the console, in the protocol of every
 * suite (tests/ktap), then the end marker, and a reset.  The boot runner
 * reads all of it from the serial output, since qemu's exit status
 * cannot say how the checks went.
 */
#include "kernel.h"
#include "cases.h"
#include "exports.h"

/* Failures shown per check; the rest are only counted. */
#define DETAILS_SHOWN	8

#ifndef CHECKS_CHOSEN
#define CHECKS_CHOSEN	""
#endif

static int checked;

static struct {
	char	name[128];
	int	chosen;
	int	failures;
} cur;

static int
lower(int c)
{
	return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

/* Whether a check's name holds CHECKS_CHOSEN, ignoring case. */
static int
chosen(const char *name)
{
	const char *want = CHECKS_CHOSEN;

	for (; *name != 0 || *want == 0; name++) {
		size_t k = 0;

		while (want[k] != 0 && lower(name[k]) == lower(want[k]))
			k++;
		if (want[k] == 0)
			return 1;
	}
	return 0;
}

int
check_begin(const char *fmt, ...)
{
	va_list ap;

	va_start(ap, fmt);
	kvsnprintf(cur.name, sizeof cur.name, fmt, ap);
	va_end(ap);
	cur.failures = 0;
	cur.chosen = chosen(cur.name);
	return cur.chosen;
}

void
check_fail(const char *fmt, ...)
{
	va_list ap;

	if (!cur.chosen)
		return;
	if (cur.failures++ >= DETAILS_SHOWN)
		return;
	kprintf("# ");
	va_start(ap, fmt);
	kvprintf(fmt, ap);
	va_end(ap);
	kprintf("\n");
}

void
check_end(void)
{
	if (!cur.chosen)
		return;
	if (cur.failures > DETAILS_SHOWN)
		kprintf("# (%d failures in all)\n", cur.failures);
	kprintf("%s %d %s\n", cur.failures == 0 ? "ok" : "not ok", ++checked,
	    cur.name);
}

void
check_skip(const char *name, const char *reason)
{
	if (!chosen(name))
		return;
	kprintf("ok %d %s # SKIP %s\n", ++checked, name, reason);
}

void
kmain(void)
{
	u32 msr = mfmsr();

	kprintf("KTAP version 1\n# Subtest: %s\n", machine_name());
	kprintf("# libtesk bare kernel on %s: PVR 0x%08x, MSR 0x%08x\n",
	    machine_name(), mfpvr(), msr);
	if (CHECKS_CHOSEN[0] != 0)
		kprintf("# only the checks whose names hold \"%s\"\n", CHECKS_CHOSEN);
	for (const struct kernel_export *e = kernel_exports; e->name != NULL; e++)
		kprintf("# linked: %s at 0x%08x\n", e->name, (u32)e->addr);

	/* Everything below runs in supervisor state, or says it did not. */
	if (check_begin("supervisor state: MSR[PR] clear")) {
		if (msr & MSR_PR)
			check_fail("MSR 0x%08x: the checks run in problem state", msr);
		check_end();
	}

	machine_checks();
	check_table();
	check_short_pairs();
	check_reports();
	check_paged();

	kprintf("1..%d\n" END_MARKER "\n", checked);
	machine_reset();
}
