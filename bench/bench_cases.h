/* SPDX-License-Identifier: ISC */
/*
 * The benchmark's implementations and cases, shared by the instruction
 * counts on the target and the timings on the host.
 */
#ifndef BENCH_CASES_H
#define BENCH_CASES_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <libtesk.h>

extern "C" int baseline_strncmp(const char *s1, const char *s2, size_t n);

namespace bench {

typedef int (*strncmp_fn)(const char *, const char *, size_t);

/*
 * What is measured is strncmp's, and its cases are: the library's routine
 * first, then the textbook baseline and the C library.
 */
const char routine[] = "teskns_strncmp";

/* The library, the textbook baseline and the C library, in that order. */
struct impl {
	const char *name;
	strncmp_fn fn;
};

const impl impls[] = {
	{ "libtesk", teskns_strncmp },
	{ "baseline", baseline_strncmp },
	{ "libc", strncmp },
};
const size_t nimpls = sizeof impls / sizeof impls[0];

struct bench_case {
	const char *name;
	size_t len1, len2;	/* string lengths; SIZE_MAX: no zero byte */
	size_t differ_at;	/* position made to differ, or SIZE_MAX */
	size_t n;
	size_t bytes;		/* length of the strings, for a per-byte figure */
};

const size_t NONE = SIZE_MAX;

const bench_case cases[] = {
	{ "n = 0", 8, 8, NONE, 0, 0 },
	{ "equal, 0 chars", 0, 0, NONE, SIZE_MAX, 0 },
	{ "equal, 8 chars", 8, 8, NONE, SIZE_MAX, 8 },
	{ "equal, 64 chars", 64, 64, NONE, SIZE_MAX, 64 },
	{ "equal, 4096 chars", 4096, 4096, NONE, SIZE_MAX, 4096 },
	{ "differ at byte 0", 64, 64, 0, SIZE_MAX, 0 },
	{ "4096-byte run, n = 4096", NONE, NONE, NONE, 4096, 4096 },
};
const size_t ncases = sizeof cases / sizeof cases[0];

/* Room for the longest case, and more run beyond an n-limited one. */
const size_t BUFSIZE = 8192;

/* Fills two buffers for one case: letters, then a zero byte. */
inline void
fill(const bench_case &c, char *b1, char *b2)
{
	for (size_t i = 0; i < BUFSIZE; i++)
		b1[i] = b2[i] = char('a' + i % 26);
	if (c.len1 != NONE)
		b1[c.len1] = '\0';
	if (c.len2 != NONE)
		b2[c.len2] = '\0';
	if (c.differ_at != NONE)
		b2[c.differ_at] = char(b2[c.differ_at] + 1);
	b1[BUFSIZE - 1] = b2[BUFSIZE - 1] = '\0';
}

} // namespace bench

#endif /* !BENCH_CASES_H */
