/* SPDX-License-Identifier: ISC */
/* The recording assertion routine; see recorded_reports.h. */
#include "recorded_reports.h"

#include <libtesk.h>

#include <cstdarg>
#include <cstdio>

// Each assertion call appends one record here and then returns, so the calling test carries on.
std::vector<report> reports;

extern "C" void
teskns_kern_assert(const char *fmt, ...)
{
	report r;
	va_list ap;

	va_start(ap, fmt);
	r.format = fmt;
	r.word = va_arg(ap, const char *);
	r.condition = va_arg(ap, const char *);
	r.file = va_arg(ap, const char *);
	r.line = va_arg(ap, int);
	va_end(ap);

	char text[512];
	// The va_arg reads used up the first list, so formatting needs a fresh one; text beyond 511
	// characters is cut.
	va_start(ap, fmt);
	vsnprintf(text, sizeof text, fmt, ap);
	va_end(ap);
	r.text = text;

	reports.push_back(r);
}
