/* SPDX-License-Identifier: ISC */
/*
 * What the library's assertion reports must hold, for every test that
 * checks them: the unit tests, the fuzzer and the C caller of the
 * installed library.  Includable from C and C++.
 */
#ifndef EXPECTED_REPORTS_H
#define EXPECTED_REPORTS_H

#define REPORT_FORMAT \
	"kernel %sassertion \"%s\" failed: file \"%s\", line %d "

/* The source's path as the library's build compiles it, root mapped. */
#define REPORT_SOURCE \
	"/usr/src/lib/libtesk/../../sys/tesk/../lib/libkern/../../../" \
	"common/lib/libc/string/strncmp"

#define REPORT_ON_S1	"s1 != ((void *)0)"
#define REPORT_LINE_S1	52
#define REPORT_ON_S2	"s2 != ((void *)0)"
#define REPORT_LINE_S2	53

/* A report as the format renders it, for a condition and its line. */
#define REPORT_TEXT(condition, line) \
	"kernel assertion \"" condition "\" failed: file \"" REPORT_SOURCE \
	"\", line " REPORT_NUMBER(line) " "
/* A separate step, so that a macro naming the line expands first. */
#define REPORT_NUMBER(line)	#line

#endif /* !EXPECTED_REPORTS_H */
