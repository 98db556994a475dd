/*
 * What teskns_strncmp must return, one position at a time, written for
 * clarity rather than speed.  A null string compares as the empty string
 * (after its report) and is never read.
 */
#ifndef STRNCMP_MODEL_H
#define STRNCMP_MODEL_H

#include <cstddef>

inline int
strncmp_model(const unsigned char *a, const unsigned char *b, size_t n)
{
	static const unsigned char empty[1] = { 0 };

	if (a == nullptr)
		a = empty;
	if (b == nullptr)
		b = empty;
	for (size_t i = 0; i < n; i++) {
		if (a[i] != b[i])
			return a[i] - b[i];
		if (a[i] == 0)
			return 0;
	}
	return 0;
}

#endif /* !STRNCMP_MODEL_H */
