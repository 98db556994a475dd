/*
 * libtesk: kernel support routines for callers outside the kernel tree.
 *
 * The library's routines carry the link-name prefix teskns_, so that they
 * cannot clash with a caller's own routines of the same name.  Includable
 * from C and C++.
 */
#ifndef LIBTESK_H
#define LIBTESK_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Bounded string comparison: strncmp of s1 and s2 over at most n bytes.
 * Returns 0 when they are equal over that span, otherwise the difference
 * of the first pair of bytes that differ, both taken as unsigned char.
 * Reads one byte of each string per position and never a byte past the
 * position that decides.  A null s1 or s2 is reported through
 * teskns_kern_assert; if that returns, the null string compares as the
 * empty string.
 */
int teskns_strncmp(const char *s1, const char *s2, size_t n);

/*
 * Supplied by the caller: reports a failed kernel assertion.  Called with
 * the format "kernel %sassertion \"%s\" failed: file \"%s\", line %d "
 * and its four values; it may return.
 */
void teskns_kern_assert(const char *fmt, ...)
    __attribute__((__format__(__printf__, 1, 2)));

#ifdef __cplusplus
}
#endif

#endif /* !LIBTESK_H */
