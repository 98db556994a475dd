/* SPDX-License-Identifier: ISC */
/*
 * The checks of the tests' C programs: each prints "ok" or "FAIL" and
 * what it checked, and is counted for the program's closing line.
 */
#ifndef C_CHECKS_H
#define C_CHECKS_H

#include <stdio.h>

static int passed, failed;

static void
check(int ok, const char *what)
{
	printf("%s  %s\n", ok ? "ok  " : "FAIL", what);
	if (ok)
		passed++;
	else
		failed++;
}

#endif /* !C_CHECKS_H */
