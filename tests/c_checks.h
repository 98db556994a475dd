/* SPDX-License-Identifier: ISC */
/*
 * The checks of the tests' C programs, in the protocol of every suite
 * (tests/ktap): checks_begin() prints the version line, check() a line
 * per check, "ok N WHAT" or "not ok N WHAT", and checks_end() the plan,
 * returning the program's exit status.
 */
#ifndef C_CHECKS_H
#define C_CHECKS_H

#include <stdio.h>

static int checked, failed;

static void
checks_begin(void)
{
	printf("KTAP version 1\n");
}

static void
check(int ok, const char *what)
{
	printf("%s %d %s\n", ok ? "ok" : "not ok", ++checked, what);
	if (!ok)
		failed++;
}

static int
checks_end(void)
{
	printf("1..%d\n", checked);
	return failed != 0;
}

#endif /* !C_CHECKS_H */
