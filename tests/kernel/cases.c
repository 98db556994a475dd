/* SPDX-License-Identifier: ISC */
/*
 * The checks of teskns_strncmp inside the kernel: the cases that the
 * hosted suites run too (tests/strncmp_cases.h, tests/strncmp_model.h,
 * tests/expected_reports.h), with the strings placed at the end of a
 * guard page wherever the machine maps them, and the reads checked by
 * the memory unit.
 */
#include <libtesk.h>

#include "strncmp_cases.h"
#include "strncmp_model.h"
#include "expected_reports.h"

#include "kernel.h"
#include "cases.h"
#include "report.h"

#define NELEM(a)	(sizeof(a) / sizeof((a)[0]))

/*
 * Where a check puts its strings: string i (0 for s1, 1 for s2) ends at
 * the end of guard page i when the machine has guard pages, so that a
 * read past the placed bytes faults; in plain memory otherwise.
 */
static unsigned char plain[2][64];

static unsigned char *
area_end(int i)
{
	const char *why;
	unsigned char *page = machine_guard_page(i, &why);

	return page != NULL ? page + PAGE_SIZE : plain[i] + sizeof plain[i];
}

/* len bytes, placed to end at the end of area i. */
static const char *
place(int i, const void *bytes, size_t len)
{
	unsigned char *p = area_end(i) - len;

	memcpy(p, bytes, len);
	return (const char *)p;
}

/* A string's bytes and its terminating zero byte. */
static const char *
place_terminated(int i, const void *bytes, size_t len)
{
	unsigned char *p = area_end(i) - len - 1;

	memcpy(p, bytes, len);
	p[len] = 0;
	return (const char *)p;
}

/* A count as the cases write it: near the largest size_t, relative to it. */
static const char *
show_count(char *buf, size_t size, size_t n)
{
	if (n == CASE_SIZE_MAX)
		ksnprintf(buf, size, "SIZE_MAX");
	else if (n >= CASE_SIZE_MAX - 15)
		ksnprintf(buf, size, "SIZE_MAX - %u", (u32)(CASE_SIZE_MAX - n));
	else
		ksnprintf(buf, size, "%u", (u32)n);
	return buf;
}

/* Bytes as a C string literal. */
static const char *
show_bytes(char *buf, size_t size, const void *bytes, size_t len)
{
	const unsigned char *b = bytes;
	size_t o = 0;

	o += ksnprintf(buf + o, size - o, "\"");
	for (size_t k = 0; k < len && o < size; k++) {
		if (b[k] >= 0x20 && b[k] < 0x7f && b[k] != '"' && b[k] != '\\')
			o += ksnprintf(buf + o, size - o, "%c", b[k]);
		else if (b[k] == 0)
			o += ksnprintf(buf + o, size - o, "\\0");
		else
			o += ksnprintf(buf + o, size - o, "\\x%02x", b[k]);
	}
	if (o < size)
		ksnprintf(buf + o, size - o, "\"");
	return buf;
}

/*
 * A fault that the catch took: the address, where it lies in the placed
 * strings (a string's bytes and the page after them), and the
 * instruction.
 */
static void
fail_fault(const char *what, const char *s1, const char *s2)
{
	u32 a = fault_caught.addr;
	char where[40] = "";

	if (s1 != NULL && a - (u32)s1 < 2 * PAGE_SIZE)
		ksnprintf(where, sizeof where, " = s1 + %u", a - (u32)s1);
	else if (s2 != NULL && a - (u32)s2 < 2 * PAGE_SIZE)
		ksnprintf(where, sizeof where, " = s2 + %u", a - (u32)s2);
	check_fail("%s: %s reading 0x%08x%s, pc 0x%08x", what,
	    fault_caught.trap, a, where, fault_caught.pc);
}

/*
 * teskns_strncmp with no report expected: 0 and its result in *r, or 1
 * when a read faulted (fault_caught says where).
 */
static int
compare(const char *s1, const char *s2, size_t n, int *r)
{
	struct onfault of;

	if (onfault_set(&of))
		return 1;
	*r = teskns_strncmp(s1, s2, n);
	onfault_clear();
	return 0;
}

/* --- The table of cases ------------------------------------------- */

void
check_table(void)
{
	for (size_t i = 0; i < STRNCMP_NCASES; i++) {
		const struct strncmp_case *c = &strncmp_cases[i];
		char b1[48], b2[48], bn[24];
		const char *s1, *s2;
		int r;

		if (!check_begin("strncmp(%s, %s, %s) == %d",
		    show_bytes(b1, sizeof b1, c->s1, c->len1),
		    show_bytes(b2, sizeof b2, c->s2, c->len2),
		    show_count(bn, sizeof bn, c->n), c->expected))
			continue;
		nreports = 0;
		s1 = place_terminated(0, c->s1, c->len1);
		s2 = place_terminated(1, c->s2, c->len2);
		if (compare(s1, s2, c->n, &r))
			fail_fault("read fault", s1, s2);
		else if (r != c->expected)
			check_fail("returned %d", r);
		if (nreports != 0)
			check_fail("%d reports for valid pointers", nreports);
		check_end();
	}
}

/* --- Every pair of short strings, against the model ------------------ */

static unsigned char shorts[STRNCMP_SHORT_STRINGS][4];
static size_t short_len[STRNCMP_SHORT_STRINGS];

/* The pair being compared, for the report of a fault. */
static volatile size_t pair_a, pair_b;

/* Every pair over one count, under one catch: a fault ends the sweep. */
static void
check_pairs_at(size_t n)
{
	char b1[24], b2[24], bn[24];
	/* set between the catch and a fault, so kept in memory */
	const char *volatile s1 = NULL, *volatile s2 = NULL;
	struct onfault of;

	if (!check_begin("%u pairs of short strings against the model, n = %s",
	    (u32)(STRNCMP_SHORT_STRINGS * STRNCMP_SHORT_STRINGS),
	    show_count(bn, sizeof bn, n)))
		return;
	nreports = 0;
	if (onfault_set(&of)) {
		char what[64];

		ksnprintf(what, sizeof what, "%s against %s",
		    show_bytes(b1, sizeof b1, shorts[pair_a], short_len[pair_a]),
		    show_bytes(b2, sizeof b2, shorts[pair_b], short_len[pair_b]));
		fail_fault(what, s1, s2);
		check_end();
		return;
	}
	for (size_t a = 0; a < STRNCMP_SHORT_STRINGS; a++) {
		for (size_t b = 0; b < STRNCMP_SHORT_STRINGS; b++) {
			int want = strncmp_model(shorts[a], shorts[b], n);
			int got;

			pair_a = a;
			pair_b = b;
			s1 = place(0, shorts[a], short_len[a] + 1);
			s2 = place(1, shorts[b], short_len[b] + 1);
			got = teskns_strncmp(s1, s2, n);
			if (got != want)
				check_fail("%s, %s: %d, the model %d",
				    show_bytes(b1, sizeof b1, shorts[a], short_len[a]),
				    show_bytes(b2, sizeof b2, shorts[b], short_len[b]),
				    got, want);
		}
	}
	onfault_clear();
	if (nreports != 0)
		check_fail("%d reports for valid pointers", nreports);
	check_end();
}

void
check_short_pairs(void)
{
	for (size_t i = 0; i < STRNCMP_SHORT_STRINGS; i++)
		short_len[i] = strncmp_short_string(i, shorts[i]);
	for (size_t k = 0; k < STRNCMP_PAIR_COUNTS; k++)
		check_pairs_at(strncmp_pair_counts[k]);
}

/* --- The null reports, through this kernel's teskns_kern_assert ------- */

#define TEXT_ON_S1	REPORT_TEXT(REPORT_ON_S1, REPORT_LINE_S1)
#define TEXT_ON_S2	REPORT_TEXT(REPORT_ON_S2, REPORT_LINE_S2)

static const struct report_case {
	const char	*name;
	int		null1, null2;
	size_t		n;
	int		nreports;
	const char	*text[2];
} report_cases[] = {
	{ "a null s1 is reported, then compares as empty", 1, 0, 3, 1, { TEXT_ON_S1 } },
	{ "a null s2 is reported, then compares as empty", 0, 1, 3, 1, { TEXT_ON_S2 } },
	{ "null s1 and s2 are reported in order; n = 0 gives 0", 1, 1, 0, 2,
	    { TEXT_ON_S1, TEXT_ON_S2 } },
};

void
check_reports(void)
{
	for (size_t i = 0; i < NELEM(report_cases); i++) {
		const struct report_case *c = &report_cases[i];
		/* Only the first byte of the other string may be read. */
		const char *other = place(0, "a", 1);
		const char *s1 = c->null1 ? NULL : other;
		const char *s2 = c->null2 ? NULL : other;
		int want = strncmp_model((const unsigned char *)s1,
		    (const unsigned char *)s2, c->n);
		int r;

		if (!check_begin("%s", c->name))
			continue;
		nreports = 0;
		if (compare(s1, s2, c->n, &r))
			fail_fault("read fault", s1, s2);
		else if (r != want)
			check_fail("returned %d, not %d", r, want);
		if (nreports != c->nreports) {
			check_fail("%d reports, not %d", nreports, c->nreports);
			check_end();
			continue;
		}
		for (int k = 0; k < nreports; k++) {
			if (kstrcmp(reports[k].format, REPORT_FORMAT) != 0)
				check_fail("report %d: format \"%s\"", k + 1,
				    reports[k].format);
			if (kstrcmp(reports[k].text, c->text[k]) != 0) {
				check_fail("report %d: \"%s\"", k + 1, reports[k].text);
				check_fail("expected: \"%s\"", c->text[k]);
			}
		}
		check_end();
	}
}

/* --- Reads checked by the memory unit ------------------------------- */

/*
 * The string on the guarded side ends at the last byte of its page, and
 * that byte decides the result: a read of the next byte faults.  The
 * other string lies in plain memory and goes on past it.  Each length
 * takes a different path through the library's steps of four.
 */
enum decider { BY_ZERO, BY_COUNT, BY_DIFFERENCE };

static const struct paged_case {
	int		guarded;	/* 0: s1, 1: s2 */
	enum decider	by;
	const char	*name;
} paged_cases[] = {
	{ 0, BY_ZERO, "s1 ends at the last byte of its page" },
	{ 1, BY_ZERO, "s2 ends at the last byte of its page" },
	{ 0, BY_COUNT, "n ends at the last byte of s1's page" },
	{ 1, BY_COUNT, "n ends at the last byte of s2's page" },
	{ 0, BY_DIFFERENCE, "s1 differs at the last byte of its page" },
	{ 1, BY_DIFFERENCE, "s2 differs at the last byte of its page" },
};

#define PAGED_LENGTHS	10

/* A fault where a read must fault: the guard pages are there. */
static void
check_guards(void)
{
	if (!check_begin("paged: the last byte of each guard page reads, the next faults"))
		return;
	for (int i = 0; i < 2; i++) {
		const char *why;
		volatile unsigned char *page = machine_guard_page(i, &why);
		volatile unsigned char *past = page + PAGE_SIZE;
		struct onfault of;

		page[PAGE_SIZE - 1] = 0x5a;
		if (onfault_set(&of)) {
			check_fail("page %d: %s reading its last byte at 0x%08x",
			    i, fault_caught.trap, fault_caught.addr);
			continue;
		}
		if (page[PAGE_SIZE - 1] != 0x5a)
			check_fail("page %d: its last byte does not read back", i);
		onfault_clear();

		if (onfault_set(&of) == 0) {
			(void)*past;
			onfault_clear();
			check_fail("page %d: a read at 0x%08x did not fault", i,
			    (u32)past);
		} else if (fault_caught.addr != (u32)past)
			check_fail("page %d: the fault was at 0x%08x, not 0x%08x",
			    i, fault_caught.addr, (u32)past);
	}
	check_end();
}

void
check_paged(void)
{
	const char *why = NULL;

	if (machine_guard_page(0, &why) == NULL) {
		check_skip("paged: guard pages", why);
		for (size_t i = 0; i < NELEM(paged_cases); i++) {
			char name[96];

			ksnprintf(name, sizeof name, "paged: %s", paged_cases[i].name);
			check_skip(name, why);
		}
		return;
	}

	check_guards();
	for (size_t i = 0; i < NELEM(paged_cases); i++) {
		const struct paged_case *c = &paged_cases[i];

		if (!check_begin("paged: %s", c->name))
			continue;
		for (size_t len = 1; len <= PAGED_LENGTHS; len++) {
			unsigned char g[PAGED_LENGTHS], o[PAGED_LENGTHS + 4];
			const char *p[2];
			size_t n = c->by == BY_COUNT ? len : CASE_SIZE_MAX;
			int want, r;

			/* the same bytes up to the last one, which decides */
			for (size_t k = 0; k < len; k++)
				g[k] = o[k] = (unsigned char)('a' + k);
			g[len - 1] = c->by == BY_ZERO ? 0 : 'x';
			o[len - 1] = c->by == BY_DIFFERENCE ? 'y' : 'x';
			memcpy(o + len, "more", 4);
			o[len + 3] = 0;

			p[c->guarded] = place(c->guarded, g, len);
			p[!c->guarded] = place_terminated(!c->guarded, o, len + 3);
			want = c->guarded == 0 ?
			    strncmp_model(g, o, n) : strncmp_model(o, g, n);
			nreports = 0;
			if (compare(p[0], p[1], n, &r)) {
				char what[64];

				ksnprintf(what, sizeof what, "length %u%s", (u32)len,
				    fault_caught.addr == (u32)p[c->guarded] + len ?
				    ", one byte past the deciding byte" : "");
				fail_fault(what, p[0], p[1]);
			} else if (r != want)
				check_fail("length %u: returned %d, not %d",
				    (u32)len, r, want);
			if (nreports != 0)
				check_fail("length %u: %d reports for valid pointers",
				    (u32)len, nreports);
		}
		check_end();
	}
}
