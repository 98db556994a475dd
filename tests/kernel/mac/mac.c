/* SPDX-License-Identifier: ISC */
/*
 * qemu's classic PowerPC Macs: g3beige (a 750) and mac99 (a 7400), both
 * booted by their firmware, OpenBIOS.
 *
 * The console is the firmware's, through its client interface: the
 * firmware has found and set up the serial port, and the same calls work
 * on both machines, whose serial controllers sit at different places.
 * The firmware resets the machine too ("reset-all").
 *
 * The firmware runs with the memory unit on, no BATs, and its own hash
 * table, which its DSI and ISI vectors fill as addresses are touched.  So
 * this image maps the RAM one to one with a BAT pair, which needs no
 * table, and installs its own vectors, which report any interrupt; the
 * firmware's vectors go back in place for the time of each call into
 * the firmware, which needs its own.
 */
#include "kernel.h"

/* Set by the start code (mac/start.S) before C runs. */
struct mac_boot {
	u32	client;		/* the client interface's entry */
	u32	base;		/* where the image runs: its load offset */
	u32	relocs;		/* R_PPC_RELATIVE relocations applied */
	u32	other;		/* relocations of any other type, not applied */
} mac_boot;

/* --- The firmware's client interface ------------------------------------- */

/*
 * The vectors that the image installs: 0x200 (machine check) to 0xf00
 * (performance monitor), and 0x1300 to 0x17ff (breakpoint, system
 * management, thermal).
 */
#define VEC_LOW		0x200
#define VEC_END		0x1800
static unsigned char fw_vectors[VEC_END - VEC_LOW];
static unsigned char my_vectors[VEC_END - VEC_LOW];
static int vectors_ours;

#define CACHE_LINE	32

/* Vector code written through the data cache, fetched through the other. */
static void
set_vectors(const unsigned char *v)
{
	unsigned char *low = (unsigned char *)VEC_LOW;

	memcpy(low, v, VEC_END - VEC_LOW);
	for (u32 a = VEC_LOW; a < VEC_END; a += CACHE_LINE)
		__asm__ volatile("dcbst 0, %0" :: "r"(a) : "memory");
	__asm__ volatile("sync" ::: "memory");
	for (u32 a = VEC_LOW; a < VEC_END; a += CACHE_LINE)
		__asm__ volatile("icbi 0, %0" :: "r"(a) : "memory");
	__asm__ volatile("sync; isync" ::: "memory");
}

typedef int (*of_entry_t)(u32 *args);

/* One call: its arguments in, its results out; returns the first result. */
static u32
of_call(const char *service, int nargs, int nret, const u32 *in, u32 *out)
{
	u32 a[3 + 8];
	int i, ours = vectors_ours;

	a[0] = (u32)service;
	a[1] = nargs;
	a[2] = nret;
	for (i = 0; i < nargs; i++)
		a[3 + i] = in[i];
	if (ours)
		set_vectors(fw_vectors);
	((of_entry_t)mac_boot.client)(a);
	if (ours)
		set_vectors(my_vectors);
	for (i = 0; i < nret; i++)
		out[i] = a[3 + nargs + i];
	return nret > 0 ? a[3 + nargs] : 0;
}

static u32
of_finddevice(const char *path)
{
	u32 in[1] = { (u32)path }, out[1];

	return of_call("finddevice", 1, 1, in, out);
}

static int
of_getprop(u32 node, const char *name, void *buf, u32 len)
{
	u32 in[4] = { node, (u32)name, (u32)buf, len }, out[1];

	return (int)of_call("getprop", 4, 1, in, out);
}

static u32 of_stdout;

/* The console writes a line per call into the firmware. */
static char line[128];
static u32 line_len;

static void
cons_flush(void)
{
	u32 in[3] = { of_stdout, (u32)line, line_len }, out[1];

	if (line_len != 0 && of_stdout != 0)
		of_call("write", 3, 1, in, out);
	line_len = 0;
}

void
cons_putc(int c)
{
	line[line_len++] = (char)c;
	if (c == '\n' || line_len == sizeof line)
		cons_flush();
}

void
machine_reset(void)
{
	u32 in[1] = { (u32)"reset-all" }, out[1];

	cons_flush();
	of_call("interpret", 1, 1, in, out);
	for (;;)
		;
}

/* --- The machine --------------------------------------------------------- */

static char model[32];

const char *
machine_name(void)
{
	/* the root node's first compatible name, as OpenBIOS gives it */
	if (kstrcmp(model, "PowerMac3,1") == 0)
		return "mac99";
	if (kstrcmp(model, "AAPL,PowerMac G3") == 0)
		return "g3beige";
	return model;
}

/* BAT pair 0: the first 128 MiB one to one, supervisor, read and write. */
#define BAT_RAM_U	(0x00000000 | 0xffc | 0x2)	/* BEPI 0, 128 MiB, Vs */
#define BAT_RAM_L	(0x00000000 | 0x2)		/* BRPN 0, WIMG 0, PP RW */

extern const unsigned char mac_vector[], mac_vector_end[];
extern const unsigned char mac_vector_slot[];
void mac_vector_common(void);

void
machine_init(void)
{
	u32 chosen = of_finddevice("/chosen");
	u32 slot = mac_vector_slot - mac_vector;

	of_getprop(chosen, "stdout", &of_stdout, sizeof of_stdout);
	of_getprop(of_finddevice("/"), "compatible", model, sizeof model - 1);

	__asm__ volatile(
		"mtspr	529, %1\n\t"		/* IBAT0L */
		"mtspr	528, %0\n\t"		/* IBAT0U */
		"mtspr	537, %1\n\t"		/* DBAT0L */
		"mtspr	536, %0\n\t"		/* DBAT0U */
		"isync"
		:: "r"(BAT_RAM_U), "r"(BAT_RAM_L) : "memory");

	/*
	 * The same vector at every offset: it finds its number from its
	 * own address, and the common code's from its last word.
	 */
	memcpy(fw_vectors, (void *)VEC_LOW, sizeof fw_vectors);
	memcpy(my_vectors, fw_vectors, sizeof my_vectors);
	for (u32 v = VEC_LOW; v < VEC_END; v += 0x100) {
		unsigned char *p = my_vectors + (v - VEC_LOW);

		if (v > 0xf00 && v < 0x1300)	/* the 603's TLB misses */
			continue;
		memcpy(p, mac_vector, mac_vector_end - mac_vector);
		*(u32 *)(p + slot) = (u32)mac_vector_common;
	}
	set_vectors(my_vectors);
	vectors_ours = 1;
}

unsigned char *
machine_guard_page(int i, const char **why)
{
	(void)i;
	*why = "no 4 KiB pages: the firmware owns the hash table";
	return NULL;
}

/* The classic interrupts by vector offset, as mac/vectors.S passes it. */
static const struct {
	u32			offset;
	struct trap_vector	v;
} mac_vectors[] = {
#define V(o, name, kind)	{ o, { name, "SRR", "DAR", "DSISR", kind } }
	V(0x200, "machine check", TRAP_OTHER),
	V(0x300, "data storage (DSI)", TRAP_DATA),
	V(0x400, "instruction storage (ISI)", TRAP_OTHER),
	V(0x500, "external", TRAP_OTHER),
	V(0x600, "alignment", TRAP_ALIGN),
	V(0x700, "program", TRAP_OTHER),
	V(0x800, "floating point unavailable", TRAP_OTHER),
	V(0x900, "decrementer", TRAP_OTHER),
	V(0xc00, "system call", TRAP_OTHER),
	V(0xd00, "trace", TRAP_OTHER),
	V(0xe00, "floating point assist", TRAP_OTHER),
	V(0xf00, "performance monitor or AltiVec unavailable", TRAP_OTHER),
	V(0x1300, "instruction address breakpoint", TRAP_OTHER),
	V(0x1400, "system management", TRAP_OTHER),
	V(0x1600, "AltiVec assist", TRAP_OTHER),
	V(0x1700, "thermal management", TRAP_OTHER),
#undef V
};

struct onfault *mac_trap(u32 offset, u32 srr0, u32 srr1, u32 dar, u32 dsisr, u32 lr);

struct onfault *
mac_trap(u32 offset, u32 srr0, u32 srr1, u32 dar, u32 dsisr, u32 lr)
{
	static const struct trap_vector unknown = {
		"reserved vector", "SRR", "DAR", "DSISR", TRAP_OTHER
	};
	const struct trap_vector *v = &unknown;

	for (u32 i = 0; i < sizeof mac_vectors / sizeof mac_vectors[0]; i++)
		if (mac_vectors[i].offset == offset)
			v = &mac_vectors[i].v;
	return trap(v, srr0, srr1, dar, dsisr, lr);
}

/* A pointer kept in data, which only the start code's relocation fixes. */
static const char *const relocated = "relocated";

/* The start code's relocation, shown and checked. */
void
machine_checks(void)
{
	if (!check_begin("self-relocation: %u R_PPC_RELATIVE applied, running at 0x%08x",
	    mac_boot.relocs, mac_boot.base))
		return;
	if (mac_boot.other != 0)
		check_fail("%u relocations of other types left alone", mac_boot.other);
	if (mac_boot.relocs == 0)
		check_fail("no relocation: the image's pointers are link addresses");
	if ((u32)relocated < mac_boot.base)
		check_fail("a pointer in data holds 0x%08x, below the image at 0x%08x",
		    (u32)relocated, mac_boot.base);
	check_end();
}
