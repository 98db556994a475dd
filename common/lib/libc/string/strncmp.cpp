/*
 * strncmp: bounded comparison of two strings.
 *
 * Shared by the C library and the kernel support library, and built
 * freestanding: it calls nothing but the kernel assertion.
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
 * empty string without being read.  The reports are made by the tests
 * at the top of strncmp_nullarg below.
 *
 * The routine keeps no state and writes no memory, so any number of
 * threads may call it at once.
 */

#include <sys/types.h>
#include <lib/libkern/libkern.h>

/*
 * The argument tests, out of line.  Only a null pointer leads here, so the
 * comparison path itself needs no stack frame, saves nothing and calls
 * nothing.  At least one of s1 and s2 is null.  Each failed test is reported, the
 * one on s1 first, both before n is looked at.  Then the null string
 * compares as the empty string: position 0 decides, and only the other
 * string, where it is not null, is read there.
 */
static int __attribute__((__noinline__, __cold__))
strncmp_nullarg(const char *s1, const char *s2, size_t n)
{
	/*
	 * Kernels match reports by file and line, and each report carries
	 * the line of its test, so these two tests keep their lines:
	 * 52 for the test on s1, 53 for the test on s2.  The tests of the
	 * library check both numbers.  Whatever else this file gains goes
	 * below them; a line added above them moves both, and the tests
	 * of the reports will fail.
	 *
	 * s1 is tested first, and both are tested before n: a null
	 * pointer is reported even when n is 0.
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
 * The comparison from position 1 on.  p1 and p2 point at the last
 * position compared, which was equal and not the end; n positions are
 * left, at least one.  The pointers move before each pair is loaded, so
 * that the steps fold the increments into their loads (displacements,
 * and one load with update per trip where the target has one).
 *
 * Bytes are compared as bytes: a target whose byte loads do not clear
 * the rest of the register (m68k) would otherwise pay for widening both
 * bytes at every position; the difference is widened to int only when
 * it is returned.  Each step leaves by its own return, the difference
 * tested first, so that no two tests merge into one computed flag.  The
 * end of the strings is the rare exit of a step: it is laid out so.
 *
 * Four positions per trip: the count is tested once per four positions,
 * not once per position.
 */
static int __attribute__((__noinline__))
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
 * Position 0 here, on its own: most comparisons of names are decided
 * there, and it takes no more registers than a call leaves free, so that
 * on targets with few of them (i386, m68k) this path saves none; the
 * loop, which needs more, lies out of line.  Each pointer is tested by
 * its own branch, s2's first: each leads to the same reports, made in
 * order, and two branches let the compiler keep the arguments where the
 * call to the loop wants them.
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
