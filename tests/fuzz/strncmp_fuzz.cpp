/* SPDX-License-Identifier: ISC */
/*
 * libFuzzer target: teskns_strncmp against the reference model.
 *
 * An input is read as
 *   byte 0      flags: 1 = s1 is null, 2 = s2 is null,
 *               4 = n counts down from SIZE_MAX instead of up from 0
 *   bytes 1-8   n (big-endian), as many of its low bits as size_t has:
 *               every count from 0 to SIZE_MAX can be reached
 *   byte 9      where the rest splits into s1 and s2
 *   the rest    the bytes of s1, then those of s2
 * Each string is placed so that its last byte is the last readable one
 * before a guard page.  A string shorter than n gets a terminating zero;
 * one of n bytes or more is placed as it is, and the routine must stop
 * after n bytes.  Any read beyond what the routine may read faults; any
 * result or report that differs from the model aborts.
 */
#include "../expected_reports.h"
#include "../guarded_region.h"
#include "../recorded_reports.h"
#include "../strncmp_model.h"

#include <libtesk.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void
mismatch(const char *what)
{
	fprintf(stderr, "strncmp_fuzz: %s\n", what);
	abort();
}

const char *
place(guarded_region &r, const uint8_t *bytes, size_t len, size_t n)
{
	std::string s(reinterpret_cast<const char *>(bytes), len);
	if (len < n)
		s += '\0';
	return r.at_end(s.data(), s.size());
}

void
check_report(const report &r, const char *condition, int line)
{
	if (r.format != REPORT_FORMAT ||
	    r.word != "" || r.condition != condition || r.file != REPORT_SOURCE ||
	    r.line != line)
		mismatch("a report's values differ");
}

} // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static guarded_region r1(2), r2(2);

	if (size < 10)
		return 0;
	const unsigned flags = data[0];
	uint64_t count = 0;
	for (size_t i = 1; i <= 8; i++)
		count = count << 8 | data[i];
	size_t n = size_t(count);
	if (flags & 4)
		n = SIZE_MAX - n;
	const uint8_t *rest = data + 10;
	const size_t restlen = size - 10;
	const size_t len1 = data[9] % (restlen + 1);
	const size_t len2 = restlen - len1;
	if (len1 >= r1.capacity() || len2 >= r2.capacity())
		return 0;

	const char *s1 = flags & 1 ? nullptr : place(r1, rest, len1, n);
	const char *s2 = flags & 2 ? nullptr : place(r2, rest + len1, len2, n);

	reports.clear();
	const int got = teskns_strncmp(s1, s2, n);
	const int want = strncmp_model(
	    reinterpret_cast<const unsigned char *>(s1),
	    reinterpret_cast<const unsigned char *>(s2), n);
	if (got != want)
		mismatch("the result differs from the model");

	size_t expected_reports = !s1 + !s2;
	if (reports.size() != expected_reports)
		mismatch("the number of reports differs");
	size_t i = 0;
	if (!s1)
		check_report(reports[i++], REPORT_ON_S1, REPORT_LINE_S1);
	if (!s2)
		check_report(reports[i++], REPORT_ON_S2, REPORT_LINE_S2);
	return 0;
}
