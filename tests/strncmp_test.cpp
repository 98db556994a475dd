/* SPDX-License-Identifier: ISC */
/*
 * Tests of teskns_strncmp.  Built and run on the host under the address
 * and undefined-behaviour sanitizers, and on each target under user-mode
 * emulation, against the library's archive and its shared object, as each
 * compiler builds them, and against gcc's build with the other signedness
 * of plain char than the target's own.
 */
#include "doctest.h"

#include "expected_reports.h"
#include "guarded_region.h"
#include "recorded_reports.h"
#include "strncmp_cases.h"
#include "strncmp_model.h"

#include <libtesk.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

const size_t SIZE_MAX_N = SIZE_MAX;

/* Starts each test with no report recorded. */
struct clean_reports {
	clean_reports() { reports.clear(); }
};

/* One region for each argument, so both strings can end at a guard. */
guarded_region &
region(int which)
{
	static guarded_region r1(3), r2(3);
	return which == 1 ? r1 : r2;
}

/* The string's bytes and its terminating zero. */
std::string
terminated(const std::string &s)
{
	return s + '\0';
}

enum placement { AT_END, AT_START };

const char *
place(int which, const std::string &b, placement where)
{
	guarded_region &r = region(which);
	return where == AT_END ? r.at_end(b.data(), b.size()) :
	    r.at_start(b.data(), b.size());
}

/*
 * Compare two byte runs placed against the guards, with no report
 * expected.  The runs are placed as given: a terminator, where wanted, is
 * part of the run.
 */
int
compare_placed(const std::string &b1, const std::string &b2, size_t n,
    placement where)
{
	const char *s1 = place(1, b1, where);
	const char *s2 = place(2, b2, where);
	int r = teskns_strncmp(s1, s2, n);
	CHECK(reports.empty());
	return r;
}

} // namespace

/* --- Results ---------------------------------------------------------- */

TEST_CASE_FIXTURE(clean_reports, "results are the exact difference of the first differing bytes")
{
	for (const strncmp_case &c : strncmp_cases) {
		const std::string s1(c.s1, c.len1), s2(c.s2, c.len2);
		for (placement where : { AT_END, AT_START }) {
			CAPTURE(s1);
			CAPTURE(s2);
			CAPTURE(c.n);
			CAPTURE(int(where));
			CHECK(compare_placed(terminated(s1), terminated(s2), c.n,
			    where) == c.expected);
		}
	}
}

TEST_CASE_FIXTURE(clean_reports, "every position and count, around the four-byte steps")
{
	/*
	 * Thirty-three equal letters, then one pair made to differ (or one
	 * string cut short) at position p, compared over n: the result is
	 * decided at p when p < n, and is 0 otherwise.
	 */
	const size_t len = 33;
	const std::string base(len, 'q');
	std::vector<size_t> counts;
	for (size_t n = 0; n <= len + 2; n++)
		counts.push_back(n);
	for (size_t k = 0; k < 4; k++)
		counts.push_back(SIZE_MAX_N - k);

	for (size_t p = 0; p < len; p++) {
		std::string differs = base, shorter = base.substr(0, p);
		differs[p] = 'r';
		for (size_t n : counts) {
			CAPTURE(p);
			CAPTURE(n);
			int decided = p < n;
			CHECK(compare_placed(terminated(base), terminated(differs),
			    n, AT_END) == decided * ('q' - 'r'));
			CHECK(compare_placed(terminated(differs), terminated(base),
			    n, AT_END) == decided * ('r' - 'q'));
			CHECK(compare_placed(terminated(base), terminated(shorter),
			    n, AT_END) == decided * 'q');
			CHECK(compare_placed(terminated(shorter), terminated(base),
			    n, AT_END) == decided * -'q');
		}
	}
}

TEST_CASE_FIXTURE(clean_reports, "every pair of short strings agrees with the model")
{
	std::vector<std::vector<unsigned char>> strings;
	for (size_t i = 0; i < STRNCMP_SHORT_STRINGS; i++) {
		unsigned char buf[4];
		size_t len = strncmp_short_string(i, buf);
		strings.emplace_back(buf, buf + len + 1);
	}

	size_t mismatches = 0;
	for (const std::vector<unsigned char> &a : strings) {
		for (const std::vector<unsigned char> &b : strings) {
			for (size_t n : strncmp_pair_counts) {
				int expected = strncmp_model(a.data(), b.data(), n);
				int got = teskns_strncmp(
				    reinterpret_cast<const char *>(a.data()),
				    reinterpret_cast<const char *>(b.data()), n);
				if (got != expected && mismatches++ < 10) {
					CAPTURE(std::string(a.begin(), a.end()));
					CAPTURE(std::string(b.begin(), b.end()));
					CAPTURE(n);
					CHECK(got == expected);
				}
			}
		}
	}
	CHECK(mismatches == 0);
	CHECK(reports.empty());
}

/* --- Reads ------------------------------------------------------------ */

TEST_CASE_FIXTURE(clean_reports, "reads stop at the zero byte of either string")
{
	/*
	 * Each string's terminator is the last readable byte before a guard;
	 * lengths vary the alignment of the start.  The other string may go
	 * on: the routine must decide at the shorter one's zero byte.
	 */
	std::vector<size_t> lengths;
	for (size_t len = 0; len <= 40; len++)
		lengths.push_back(len);
	for (size_t len : { 63, 64, 65, 255, 256, 1023, 4095, 4096, 4097 })
		lengths.push_back(len);

	for (size_t len : lengths) {
		CAPTURE(len);
		std::string s(len, 'k');
		for (size_t i = 0; i < len; i++)
			s[i] = char('a' + i % 26);
		const std::string longer = s + 'z' + s;

		for (size_t n : { len + 1, len + 7, SIZE_MAX_N }) {
			CAPTURE(n);
			CHECK(compare_placed(terminated(s), terminated(s), n,
			    AT_END) == 0);
			CHECK(compare_placed(terminated(s), terminated(longer), n,
			    AT_END) == -'z');
			CHECK(compare_placed(terminated(longer), terminated(s), n,
			    AT_END) == 'z');
		}
	}
}

TEST_CASE_FIXTURE(clean_reports, "nothing is read past the byte that decides, after the other string has ended")
{
	/*
	 * One string ends; the other goes on by exactly one byte, the one
	 * that decides against the first string's zero byte, and that byte is
	 * the last readable one before a guard.  A routine that reads ahead
	 * in the longer string faults, for each argument.
	 */
	for (size_t len = 0; len <= 40; len++) {
		CAPTURE(len);
		std::string s(len, 'k');
		for (size_t i = 0; i < len; i++)
			s[i] = char('a' + i % 26);
		const std::string deciding = s + 'z';	/* no zero byte */

		for (size_t n : { len + 1, len + 2, len + 7, SIZE_MAX_N }) {
			CAPTURE(n);
			CHECK(compare_placed(terminated(s), deciding, n,
			    AT_END) == -'z');
			CHECK(compare_placed(deciding, terminated(s), n,
			    AT_END) == 'z');
		}
	}
}

TEST_CASE_FIXTURE(clean_reports, "counts with high bits set are whole counts")
{
	/*
	 * Counts whose low bits are a small k, with a difference right after
	 * k equal positions: a routine that cut the count short, or took it
	 * as signed, would stop before the difference and return 0.  On
	 * every width the top bit; where size_t is wider than 32 bits, also
	 * 2^32 + k and 2^34 + k, whose low 32 bits are k alone.
	 */
	const unsigned width = 8 * sizeof(size_t);
	std::vector<size_t> highs = { size_t(1) << (width - 1) };
	if (width > 32) {
		const size_t two_to_32 = size_t(1) << (width > 32 ? 32 : 0);
		highs.push_back(two_to_32);
		highs.push_back(two_to_32 << 2);
		highs.push_back(two_to_32 | 0x80000000u);
	}
	for (size_t high : highs) {
		for (size_t k = 0; k <= 9; k++) {
			CAPTURE(high);
			CAPTURE(k);
			const std::string same(k, 'p');
			CHECK(compare_placed(terminated(same + 'x'),
			    terminated(same + 'y'), high + k, AT_END) == 'x' - 'y');
			CHECK(compare_placed(terminated(same + 'y'),
			    terminated(same), high + k, AT_END) == 'y');
			CHECK(compare_placed(terminated(same),
			    terminated(same), high + k, AT_END) == 0);
		}
	}
}

TEST_CASE_FIXTURE(clean_reports, "reads stop after n bytes when no zero byte comes first")
{
	/*
	 * Runs of exactly n bytes with no zero byte among them, each ending at
	 * a guard, for each argument: the routine reads exactly n bytes and
	 * decides on the last one.
	 */
	for (size_t n = 1; n <= 70; n++) {
		CAPTURE(n);
		std::string run(n, 'm');
		for (size_t i = 0; i < n; i++)
			run[i] = char(0x80 + i % 100);
		std::string last_differs = run;
		last_differs[n - 1] = char(last_differs[n - 1] + 1);

		CHECK(compare_placed(run, run, n, AT_END) == 0);
		CHECK(compare_placed(run, last_differs, n, AT_END) == -1);
		CHECK(compare_placed(last_differs, run, n, AT_END) == 1);
		/* one run reaches the guard, the other goes on */
		CHECK(compare_placed(run, run + "tail", n, AT_END) == 0);
		CHECK(compare_placed(run + "tail", run, n, AT_END) == 0);
	}
	/* a long run through many four-byte steps, for each argument */
	const size_t n = region(1).capacity();
	const std::string page_run(n, 'w');
	CHECK(compare_placed(page_run, page_run, n, AT_END) == 0);
}

TEST_CASE_FIXTURE(clean_reports, "n of 0 reads nothing at all")
{
	const char *gone1 = region(1).inaccessible();
	const char *gone2 = region(2).inaccessible();

	CHECK(teskns_strncmp(gone1, gone2, 0) == 0);
	CHECK(teskns_strncmp(gone2, gone1, 0) == 0);
	CHECK(teskns_strncmp(gone1, gone1, 0) == 0);
	CHECK(reports.empty());
}

/* --- Null pointers ---------------------------------------------------- */

namespace {

struct expected_report {
	const char *condition;
	int line;
	const char *text;
};

const expected_report ON_S1 = { REPORT_ON_S1, REPORT_LINE_S1,
    REPORT_TEXT(REPORT_ON_S1, REPORT_LINE_S1) };
const expected_report ON_S2 = { REPORT_ON_S2, REPORT_LINE_S2,
    REPORT_TEXT(REPORT_ON_S2, REPORT_LINE_S2) };

void
check_report(const report &got, const expected_report &want)
{
	CHECK(got.format == REPORT_FORMAT);
	CHECK(got.word == "");
	CHECK(got.condition == want.condition);
	CHECK(got.file == REPORT_SOURCE);
	CHECK(got.line == want.line);
	CHECK(got.text == want.text);
}

} // namespace

TEST_CASE_FIXTURE(clean_reports, "a null pointer is reported, s1 first, before n is looked at")
{
	/* The non-null side is the empty string or "abc", against a guard. */
	struct row {
		bool null1, null2;
		const char *other;	/* the non-null string, if any */
		size_t n;
		int expected;
		std::vector<expected_report> reports;
	};
	const row rows[] = {
		{ true, false, "abc", 0, 0, { ON_S1 } },
		{ false, true, "abc", 0, 0, { ON_S2 } },
		{ true, true, nullptr, 0, 0, { ON_S1, ON_S2 } },
		/* after the report, a null string compares as the empty one */
		{ true, false, "abc", 5, -'a', { ON_S1 } },
		{ false, true, "abc", 5, 'a', { ON_S2 } },
		{ true, false, "abc", SIZE_MAX_N, -'a', { ON_S1 } },
		{ false, true, "\xff", 1, 255, { ON_S2 } },
		{ true, false, "", 3, 0, { ON_S1 } },
		{ false, true, "", 3, 0, { ON_S2 } },
		{ true, true, nullptr, 5, 0, { ON_S1, ON_S2 } },
	};

	for (const row &r : rows) {
		CAPTURE(r.null1);
		CAPTURE(r.null2);
		CAPTURE(r.n);
		reports.clear();
		/* only the first byte of the other string may be read */
		const char *other = r.other ?
		    place(1, std::string(r.other, 1), AT_END) : nullptr;
		const char *s1 = r.null1 ? nullptr : other;
		const char *s2 = r.null2 ? nullptr : other;

		CHECK(teskns_strncmp(s1, s2, r.n) == r.expected);
		REQUIRE(reports.size() == r.reports.size());
		for (size_t i = 0; i < reports.size(); i++)
			check_report(reports[i], r.reports[i]);
	}
}

TEST_CASE_FIXTURE(clean_reports, "with a null pointer and n of 0, the other string is not read")
{
	/* The other string lies in an inaccessible page: a read faults. */
	const char *gone = region(1).inaccessible();

	CHECK(teskns_strncmp(nullptr, gone, 0) == 0);
	REQUIRE(reports.size() == 1);
	check_report(reports[0], ON_S1);

	reports.clear();
	CHECK(teskns_strncmp(gone, nullptr, 0) == 0);
	REQUIRE(reports.size() == 1);
	check_report(reports[0], ON_S2);
}
