/* SPDX-License-Identifier: ISC */
/*
 * The cases of teskns_strncmp that every test program runs: the hosted
 * suites on each target, and the bare kernel images.  Includable from C
 * and C++, hosted or freestanding: it needs nothing but size_t.
 */
#ifndef STRNCMP_CASES_H
#define STRNCMP_CASES_H

#include <stddef.h>

#define CASE_SIZE_MAX	((size_t)-1)

/* A string's bytes, which may hold zero bytes, and their number. */
#define CASE_BYTES(s)	s, sizeof(s) - 1

/*
 * Each string is followed by a terminating zero byte when it is placed,
 * so "a\0x" is the string "a" with bytes after its end that must not
 * count.
 */
struct strncmp_case {
	const char *s1;
	size_t len1;
	const char *s2;
	size_t len2;
	size_t n;
	int expected;
};

static const struct strncmp_case strncmp_cases[] = {
	/* differences, and where the count stops them */
	{ CASE_BYTES("abc"), CASE_BYTES("abd"), 3, -1 },
	{ CASE_BYTES("abd"), CASE_BYTES("abc"), 3, 1 },
	{ CASE_BYTES("abc"), CASE_BYTES("abd"), 2, 0 },
	{ CASE_BYTES("abc"), CASE_BYTES("abd"), 1, 0 },
	{ CASE_BYTES("abc"), CASE_BYTES("abd"), CASE_SIZE_MAX, -1 },
	{ CASE_BYTES("b"), CASE_BYTES("a"), 1, 1 },
	{ CASE_BYTES("abcX"), CASE_BYTES("abcY"), 3, 0 },
	{ CASE_BYTES("abcX"), CASE_BYTES("abcY"), 4, 'X' - 'Y' },
	/* one string ends first: its zero byte is a difference */
	{ CASE_BYTES("abc"), CASE_BYTES("ab"), 10, 99 },
	{ CASE_BYTES("ab"), CASE_BYTES("abc"), 10, -99 },
	{ CASE_BYTES("a"), CASE_BYTES(""), 1, 'a' },
	{ CASE_BYTES(""), CASE_BYTES("a"), 1, -'a' },
	{ CASE_BYTES(""), CASE_BYTES("a"), CASE_SIZE_MAX, -'a' },
	/* bytes as unsigned values: 0x80 and above sort last */
	{ CASE_BYTES("\xff"), CASE_BYTES("\x01"), 1, 254 },
	{ CASE_BYTES("\x01"), CASE_BYTES("\xff"), 1, -254 },
	{ CASE_BYTES("\x80"), CASE_BYTES(""), 5, 128 },
	{ CASE_BYTES(""), CASE_BYTES("\x80"), 5, -128 },
	{ CASE_BYTES("\x80"), CASE_BYTES("\x7f"), 1, 1 },
	{ CASE_BYTES("\xff"), CASE_BYTES(""), 1, 255 },
	{ CASE_BYTES(""), CASE_BYTES("\xff"), 1, -255 },
	{ CASE_BYTES("x\xff"), CASE_BYTES("x\x01"), 2, 254 },
	/* equal over the span */
	{ CASE_BYTES(""), CASE_BYTES(""), 1, 0 },
	{ CASE_BYTES(""), CASE_BYTES(""), CASE_SIZE_MAX, 0 },
	{ CASE_BYTES("abc"), CASE_BYTES("abc"), 3, 0 },
	{ CASE_BYTES("abc"), CASE_BYTES("abc"), 4, 0 },
	{ CASE_BYTES("abc"), CASE_BYTES("abc"), CASE_SIZE_MAX, 0 },
	{ CASE_BYTES("kernel"), CASE_BYTES("kernel"), CASE_SIZE_MAX - 1, 0 },
	{ CASE_BYTES("kernel"), CASE_BYTES("kernel"), CASE_SIZE_MAX - 2, 0 },
	{ CASE_BYTES("kernel"), CASE_BYTES("kernel"), CASE_SIZE_MAX - 3, 0 },
	/* nothing past the first zero byte counts */
	{ CASE_BYTES("a\0x"), CASE_BYTES("a\0y"), 3, 0 },
	/* n of 0 reads nothing and decides nothing */
	{ CASE_BYTES("a"), CASE_BYTES("b"), 0, 0 },
};

#define STRNCMP_NCASES	(sizeof strncmp_cases / sizeof strncmp_cases[0])

/*
 * Every pair of strings of up to three bytes over this alphabet, each
 * followed by a zero byte, compared over each of these counts, against
 * the model: zero bytes inside a string end it early, and the values on
 * either side of 0x80 and the extremes are there.
 */
static const unsigned char strncmp_alphabet[] = { 0x00, 0x01, 'a', 0x7f, 0x80, 0xff };
static const size_t strncmp_pair_counts[] = { 0, 1, 2, 3, 4, 5, CASE_SIZE_MAX };

#define STRNCMP_ALPHABET	(sizeof strncmp_alphabet)
#define STRNCMP_PAIR_COUNTS	(sizeof strncmp_pair_counts / sizeof strncmp_pair_counts[0])
/* 1 + 6 + 36 + 216 strings */
#define STRNCMP_SHORT_STRINGS	(1 + STRNCMP_ALPHABET * (1 + STRNCMP_ALPHABET * (1 + STRNCMP_ALPHABET)))

/*
 * The i-th short string, 0 <= i < STRNCMP_SHORT_STRINGS, into buf (four
 * bytes at least), terminated: the empty string, then those of one byte,
 * two and three, in the alphabet's order.  Returns its length.
 */
static inline size_t
strncmp_short_string(size_t i, unsigned char *buf)
{
	size_t len = 0, first = 1, count = STRNCMP_ALPHABET;

	if (i == 0) {
		buf[0] = 0;
		return 0;
	}
	for (len = 1; i >= first + count; len++) {
		first += count;
		count *= STRNCMP_ALPHABET;
	}
	i -= first;
	for (size_t k = len; k-- > 0;) {
		buf[k] = strncmp_alphabet[i % STRNCMP_ALPHABET];
		i /= STRNCMP_ALPHABET;
	}
	buf[len] = 0;
	return len;
}

#endif /* !STRNCMP_CASES_H */
