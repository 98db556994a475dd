/* SPDX-License-Identifier: ISC */
/*
 * What teskns_strncmp must return, one position at a time, written for
 * clarity rather than speed.  A null string compares as the empty string
 * (after its report) and is never read.  Includable from C and C++,
 * hosted or freestanding.
 */
#ifndef STRNCMP_MODEL_H
#define STRNCMP_MODEL_H

#include <stddef.h>

static inline int
strncmp_model(const unsigned char *a, const unsigned char *b, size_t n)
{
	static const unsigned char empty[1] = { 0 };
	size_t i;

	if (a == NULL)
		a = empty;
	if (b == NULL)
		b = empty;
	for (i = 0; i < n; i++) {
		if (a[i] != b[i])
			return a[i] - b[i];
		if (a[i] == 0)
			return 0;
	}
	return 0;
}

#endif /* !STRNCMP_MODEL_H */
