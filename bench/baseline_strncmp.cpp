/* SPDX-License-Identifier: ISC */
/*
 * The baseline for the benchmark: strncmp as a textbook writes it, one
 * position per trip of the loop, testing the count each time.  Built with
 * the library's compiler and flags, so that the comparison measures the
 * routine's structure and nothing else.
 */
typedef __SIZE_TYPE__ size_t;

extern "C" int
baseline_strncmp(const char *s1, const char *s2, size_t n)
{
	for (; n > 0; s1++, s2++, n--) {
		if (*s1 != *s2)
			return *(const unsigned char *)s1 -
			    *(const unsigned char *)s2;
		if (*s1 == '\0')
			return 0;
	}
	return 0;
}
