/* SPDX-License-Identifier: ISC */
/*
 * The kernel's assertion routine, as the library calls it: it renders
 * the report from its format and values, as a kernel's console would
 * print it, and keeps each report so the checks can compare it with the
 * text expected.  It returns, as the library allows, and the library
 * goes on.
 */
#include <libtesk.h>

#include "kernel.h"
#include "report.h"

struct report reports[REPORTS_KEPT];
int nreports;

void
teskns_kern_assert(const char *fmt, ...)
{
	struct report *r = &reports[nreports < REPORTS_KEPT ? nreports : REPORTS_KEPT - 1];
	va_list ap;

	nreports++;
	r->format = fmt;
	va_start(ap, fmt);
	kvsnprintf(r->text, sizeof r->text, fmt, ap);
	va_end(ap);
}
