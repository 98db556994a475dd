/* SPDX-License-Identifier: ISC */
/*
 * strncmp: bounded comparison of two strings, shared by the C library
 * and the kernel support library, and built freestanding: it calls
 * nothing but the kernel assertion.
 *
 * Compares the strings s1 and s2, each ending at its first zero byte, over
 * at most n positions.  Returns 0 when they are equal over that span,
 * otherwise the difference of the first pair of bytes that differ, both
 * taken as unsigned char: anything from -255 to 255.
 *
 * Reading rules that callers rely on: one byte of each string per
 * position, from the lowest address upward, never a wider access, and
 * never a byte beyond the position where the result is decided.  So at
 * most n bytes of either string are read, and nothing past the first zero
 * byte of either, however large n is.
 *
 * A null string pointer is a caller's bug: it is reported through the
 * kernel assertion, and if that returns, the null string compares as the
 * empty string without being read.
 *
 * The routine keeps no state and writes no memory but its own frame, so
 * any number of threads may call it at once.
 */

#include <sys/types.h>
#include <lib/libkern/libkern.h>

/*
 * The argument tests, out of line and cold: only a null pointer leads
 * here, so the comparison path holds no call.  Each failed test is
 * reported, the one on s1 first, both before n is looked at; then the
 * null string compares as the empty string, and only the other string,
 * where it is not null, is read at position 0.
 *
 * The arguments are kept in the frame across the reports, not in the
 * registers that a call must preserve: saving three of those, gcc -Os on
 * 32-bit PowerPC restores them through a routine of its own runtime
 * (_restgpr_29_x), which a kernel does not link.
 */
static int __attribute__((__noinline__, __cold__))
strncmp_nullarg(const char *arg1, const char *arg2, size_t count)
{
	const char *volatile s1 = arg1;
	const char *volatile s2 = arg2;
	volatile size_t n = count;

	/*
	 * Kernels match reports by file and line: these two tests stay on
	 * lines 52 and 53, which the tests of the library check.
	 */
	KASSERT(s1 != NULL);
	KASSERT(s2 != NULL);

	if (n == 0)
		return 0;
	if (s1 != NULL)
		return *(const unsigned char *)s1;
	if (s2 != NULL)
		return -*(const unsigned char *)s2;
	return 0;
}

/*
 * The comparison from position 1 on, four positions per trip, so that the
 * count is tested once per four positions.  p1 and p2 point at the last
 * position compared, which was equal and not the end; n positions are
 * left, at least one.  The pointers move before each pair is loaded, so
 * that the steps fold the increments into their loads.
 *
 * Bytes are compared as bytes, and widened to int only when their
 * difference is returned (m68k would otherwise widen both at every
 * position).  Each step leaves by its own return, the difference tested
 * first, so that no two tests merge into one computed flag; the end of
 * the strings is the rare exit.
 *
 * strncmp goes on here by a tail call, a branch, so that position 0 needs
 * no more registers than a call leaves free and saves none on the
 * targets that have few (i386, m68k, 32-bit ARM); the loop, which needs
 * more, saves them here.  gcc makes that call a branch on every target;
 * clang does not always (never on 32-bit PowerPC, nor in i386's
 * position-independent code), and a call would stand on the comparison
 * path, so with clang the loop is inlined into strncmp instead.
 */
#if defined(__clang__)
#define STRNCMP_REST_LINKAGE	__attribute__((__always_inline__)) inline
#else
#define STRNCMP_REST_LINKAGE	__attribute__((__noinline__))
#endif

static STRNCMP_REST_LINKAGE int
strncmp_rest(const unsigned char *p1, const unsigned char *p2, size_t n)
{
	unsigned char c1, c2;

#define STRNCMP_STEP() do {						\
		c1 = *++p1;						\
		c2 = *++p2;						\
		if (c1 != c2)						\
			return c1 - c2;					\
		if (__predict_false(c1 == 0))				\
			return 0;					\
	} while (0)

	for (size_t blocks = n >> 2; blocks-- != 0;) {
		STRNCMP_STEP();
		STRNCMP_STEP();
		STRNCMP_STEP();
		STRNCMP_STEP();
	}
	for (n &= 3; n != 0; n--)
		STRNCMP_STEP();
#undef STRNCMP_STEP
	return 0;
}

/*
 * The pointers, then n, then position 0 on its own, as most comparisons
 * of names are decided there.  No call is made here but the cold one of
 * the argument tests.  Each pointer is tested by its own branch, s2's
 * first: each leads to the same reports, made in order, and two branches
 * let the compiler keep the arguments where the argument tests want them.
 */
extern "C" int
strncmp(const char *s1, const char *s2, size_t n)
{
	if (__predict_false(s2 == NULL))
		return strncmp_nullarg(s1, s2, n);
	if (__predict_false(s1 == NULL))
		return strncmp_nullarg(s1, s2, n);
	/* Rare; its return kept out of line costs the other calls nothing. */
	if (__predict_false(n == 0))
		return 0;

	const unsigned char *p1 = (const unsigned char *)s1;
	const unsigned char *p2 = (const unsigned char *)s2;
	const unsigned char c1 = *p1;
	const unsigned char c2 = *p2;

	if (c1 != c2)
		return c1 - c2;
	if (c1 == 0 || --n == 0)
		return 0;
	return strncmp_rest(p1, p2, n);
}
