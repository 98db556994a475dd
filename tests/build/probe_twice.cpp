/* SPDX-License-Identifier: ISC */
/*
 * A second routine for the build's checks, added to a scratch copy's
 * library with its line in the export list, and written as a routine of
 * the library is: its argument tests in a cold helper that only a null
 * pointer reaches, so that its path calls nothing.  Its reports must name
 * its own file, without suffix, and its object must hold that path once
 * for both assertions.  probe::helper has external linkage and no line
 * in the list, so that the build must refuse it; the check then makes it
 * static.
 */
#include <sys/types.h>
#include <lib/libkern/libkern.h>

namespace probe {
int helper(int v) { return v * 2; }
}

static int __attribute__((__noinline__, __cold__))
probe_nullarg(const char *a, const char *b)
{
	KASSERT(a != NULL);
	KASSERT(b != NULL);
	return 0;
}

extern "C" int
probe_twice(const char *a, const char *b)
{
	if (__predict_false(a == NULL || b == NULL))
		return probe_nullarg(a, b);
	return probe::helper(*a) + *b;
}
