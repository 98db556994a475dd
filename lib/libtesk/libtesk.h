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
 * Bounded string comparison: strncmp of s1 and s2 over at most n bytes,
 * bytes taken as unsigned char; the exact difference of the first pair
 * that differs, or 0.  teskns_strncmp(3) is the contract.
 */
int teskns_strncmp(const char *s1, const char *s2, size_t n);

/*
 * Supplied by the caller: reports a failed kernel assertion, with a
 * printf format and its values, as teskns_strncmp(3) gives them.  It may
 * return.
 */
void teskns_kern_assert(const char *fmt, ...)
    __attribute__((__format__(__printf__, 1, 2)));

#ifdef __cplusplus
}
#endif

#endif /* !LIBTESK_H */
