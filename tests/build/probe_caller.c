/* SPDX-License-Identifier: ISC */
/*
 * Calls the probe routine of a scratch library with null pointers and
 * prints the file and line of each report, one per line.
 */
#include <stdarg.h>
#include <stdio.h>

int teskns_probe_twice(const char *a, const char *b);

void
teskns_kern_assert(const char *fmt, ...)
{
	va_list ap;

	(void)fmt;
	va_start(ap, fmt);
	(void)va_arg(ap, const char *);
	(void)va_arg(ap, const char *);
	const char *file = va_arg(ap, const char *);
	int line = va_arg(ap, int);
	va_end(ap);
	printf("%s %d\n", file, line);
}

int
main(void)
{
	return teskns_probe_twice(NULL, NULL) != 0;
}
