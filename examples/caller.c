/* SPDX-License-Identifier: ISC */
/* A caller of libtesk: a comparison, then one with a null string. */
#include <stdarg.h>
#include <stdio.h>

#include <libtesk.h>

/* Called only for a null string pointer; it may return. */
void
teskns_kern_assert(const char *fmt, ...)
{
	va_list ap;

	va_start(ap, fmt);
	vprintf(fmt, ap);
	va_end(ap);
	putchar('\n');
}

int
main(void)
{
	int r = teskns_strncmp("abc", "abd", 3);

	printf("teskns_strncmp(\"abc\", \"abd\", 3) = %d\n", r);

	/* A caller's bug: reported, then compared as the empty string. */
	r = teskns_strncmp(NULL, "abc", 3);
	printf("teskns_strncmp(NULL, \"abc\", 3) = %d\n", r);
	return 0;
}
