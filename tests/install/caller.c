/* SPDX-License-Identifier: ISC */
/*
 * A C caller of the installed library, built against the installed header
 * and archive as pkg-config gives them.  It uses the C library's strncmp
 * too: the library's prefixed names cannot clash with it.
 */
#include <libtesk.h>

#include "c_checks.h"
#include "expected_reports.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

static int reports;
static char last_report[512];

void
teskns_kern_assert(const char *fmt, ...)
{
	va_list ap;

	va_start(ap, fmt);
	vsnprintf(last_report, sizeof last_report, fmt, ap);
	va_end(ap);
	reports++;
}

int
main(void)
{
	checks_begin();
	check(teskns_strncmp("abc", "abd", 3) == -1, "abc < abd");
	check(teskns_strncmp("abc", "abd", 2) == 0, "ab == ab");
	check(teskns_strncmp("abc", "ab", 10) == 99, "abc - ab is 'c'");
	check(teskns_strncmp("\xff", "\x01", 1) == 254, "bytes are unsigned");
	check(strncmp("abc", "abd", 3) < 0, "the C library's strncmp still answers");
	check(reports == 0, "no report for valid pointers");

	check(teskns_strncmp(NULL, "abc", 5) == -97, "a null s1 compares as empty");
	check(reports == 1 && strcmp(last_report,
	    REPORT_TEXT(REPORT_ON_S1, REPORT_LINE_S1)) == 0,
	    "the report on s1");

	return checks_end();
}
