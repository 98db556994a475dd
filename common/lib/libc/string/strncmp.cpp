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

extern "C" int
strncmp(const char *s1, const char *s2, size_t n)
{
	if (__predict_false(s1 == NULL || s2 == NULL))
		return strncmp_nullarg(s1, s2, n);
	/* Rare; its return kept out of line costs the other calls nothing. */
	if (__predict_false(n == 0))
		return 0;

	const unsigned char *p1 = (const unsigned char *)s1;
	const unsigned char *p2 = (const unsigned char *)s2;
	int c1 = *p1;
	int c2 = *p2;

	/*
	 * Position 0 on its own: most comparisons of names are decided
	 * there.  From here on p1 and p2 point at the last byte compared, so
	 * the steps below fold the pointer increments into their loads
	 * (displacements, and one load with update per trip).
	 *
	 * A difference and the end of the strings leave by different
	 * returns.  Tests that share one exit may be merged by the compiler
	 * into a single computed flag, which some targets pay for: gcc does
	 * so on Thumb-2, where it cost five instructions on the path of a
	 * first-byte difference.
	 */
	if (c1 != c2)
		return c1 - c2;
	if (c1 == 0 || --n == 0)
		return 0;

	/*
	 * Load the next pair; true while the strings go on equal.  The end
	 * of s1 is tested before s2's byte is loaded, and equality after:
	 * with a load between them, the compiler keeps the two tests as two
	 * branches, rather than merge them into a computed flag that costs
	 * three to four instructions more per position on Thumb-2.  The
	 * byte of s2 is read either way, at the position that decides.
	 */
	auto next = [&]() {
		c1 = *++p1;
		++p2;
		if (c1 == 0) {
			c2 = *p2;
			return false;
		}
		c2 = *p2;
		return c1 == c2;
	};

	/*
	 * Four positions per trip: the count is tested once per four
	 * positions, not once per position.
	 */
	for (size_t blocks = n >> 2; blocks-- != 0;) {
		if (!next() || !next() || !next() || !next())
			return c1 - c2;
	}
	for (n &= 3; n != 0; n--) {
		if (!next())
			return c1 - c2;
	}
	return 0;
}
