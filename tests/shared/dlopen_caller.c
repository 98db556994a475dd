/* SPDX-License-Identifier: ISC */
/*
 * A program that is not linked against libtesk: it opens the shared
 * object with dlopen, finds every routine of the export list with dlsym
 * (EXPORT..., as the build's make gives them), and none under its plain
 * name.  Then what is strncmp's own: it calls teskns_strncmp, checks that
 * the library's reports reach this program's own teskns_kern_assert,
 * exported to the library with -rdynamic, and that none of strncmp's
 * local names may be found.
 *
 *   dlopen_caller LIBRARY PREFIX EXPORT...
 */
#include <dlfcn.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "c_checks.h"
#include "expected_reports.h"

static int reports;
static char last_report[512];

void teskns_kern_assert(const char *fmt, ...);

void
teskns_kern_assert(const char *fmt, ...)
{
	va_list ap;

	va_start(ap, fmt);
	if (strcmp(fmt, REPORT_FORMAT) != 0)
		snprintf(last_report, sizeof last_report, "(another format)");
	else
		vsnprintf(last_report, sizeof last_report, fmt, ap);
	va_end(ap);
	reports++;
}

typedef int strncmp_fn(const char *, const char *, size_t);

int
main(int argc, char **argv)
{
	/*
	 * Names strncmp's object holds or could have leaked, as local or
	 * plain: none may be found, plain or prefixed.
	 */
	static const char *const hidden[] = {
		"kern_assert", "strncmp_nullarg",
		"_ZL15strncmp_nullargPKcS0_j", "_ZL15strncmp_nullargPKcS0_m",
	};
	void *lib;
	strncmp_fn *fn;
	const char *prefix;
	char what[320];
	size_t i;
	int e;

	if (argc < 4) {
		fprintf(stderr, "usage: dlopen_caller LIBRARY PREFIX EXPORT...\n");
		return 2;
	}
	checks_begin();
	prefix = argv[2];
	lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
	check(lib != NULL, "dlopen finds the library and resolves it at once");
	if (lib == NULL) {
		printf("# %s\n", dlerror());
		return checks_end();
	}
	for (e = 3; e < argc; e++) {
		const char *plain = argv[e];

		if (strncmp(plain, prefix, strlen(prefix)) == 0)
			plain += strlen(prefix);
		snprintf(what, sizeof what, "dlsym finds %s", argv[e]);
		check(dlsym(lib, argv[e]) != NULL, what);
		snprintf(what, sizeof what, "dlsym finds no %s", plain);
		check(dlsym(lib, plain) == NULL, what);
	}
	/* strncmp's own calls. */
	*(void **)&fn = dlsym(lib, "teskns_strncmp");
	if (fn != NULL) {
		check(fn("abc", "abd", 3) == -1, "abc < abd");
		check(fn("abc", "ab", 10) == 99, "abc - ab is 'c'");
		check(fn("\xff", "\x01", 1) == 254, "bytes are unsigned");
		check(reports == 0, "no report for valid pointers");
		check(fn("abc", NULL, 5) == 'a', "a null s2 compares as empty");
		check(reports == 1 && strcmp(last_report,
		    REPORT_TEXT(REPORT_ON_S2, REPORT_LINE_S2)) == 0,
		    "the report on s2 reaches the program's teskns_kern_assert");
	}
	for (i = 0; i < sizeof hidden / sizeof hidden[0]; i++) {
		char prefixed[256];

		snprintf(what, sizeof what, "dlsym finds no %s", hidden[i]);
		check(dlsym(lib, hidden[i]) == NULL, what);
		snprintf(prefixed, sizeof prefixed, "%s%s", prefix, hidden[i]);
		snprintf(what, sizeof what, "dlsym finds no %s", prefixed);
		check(dlsym(lib, prefixed) == NULL, what);
	}
	check(dlclose(lib) == 0, "dlclose");
	return checks_end();
}
