/* SPDX-License-Identifier: ISC */
/*
 * A recording teskns_kern_assert for tests: every report the library makes
 * is kept, value by value and as the format renders it.
 */
#ifndef RECORDED_REPORTS_H
#define RECORDED_REPORTS_H

#include <string>
#include <vector>

struct report {
	std::string format;
	std::string word;
	std::string condition;
	std::string file;
	int line;
	std::string text;	/* the report as the format renders it */
};

/* The reports made since the last clear(), oldest first. */
extern std::vector<report> reports;

#endif /* !RECORDED_REPORTS_H */
