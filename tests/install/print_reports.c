/* SPDX-License-Identifier: ISC */
/*
 * Prints what the library's assertion reports must hold, as
 * expected_reports.h has it, for the checks of the manual page: the
 * format as a C string literal, then each report as it renders.
 */
#include <stdio.h>

#include "expected_reports.h"

int
main(void)
{
	const char *c;

	putchar('"');
	for (c = REPORT_FORMAT; *c != '\0'; c++) {
		if (*c == '"' || *c == '\\')
			putchar('\\');
		putchar(*c);
	}
	printf("\"\n%s\n%s\n%s\n", REPORT_SOURCE,
	    REPORT_TEXT(REPORT_ON_S1, REPORT_LINE_S1),
	    REPORT_TEXT(REPORT_ON_S2, REPORT_LINE_S2));
	return 0;
}
