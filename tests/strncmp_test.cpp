/*
 * Tests of teskns_strncmp.  Built and run on the host under the address
 * and undefined-behaviour sanitizers, and on each target under user-mode
 * emulation, against the library's archive and its shared object, as each
 * compiler builds them, and against gcc's build with the other signedness
 * of plain char than the target's own.
 */
#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN
#include "doctest.h"

#include "expected_reports.h"
#include "guarded_region.h"
#include "recorded_reports.h"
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

/* Bytes of a test string, from a literal that may hold zero bytes. */
template <size_t N>
std::string
bytes(const char (&s)[N])
{
	return std::string(s, N - 1);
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
	struct row {
		std::string s1, s2;
		size_t n;
		int expected;
	};
	const row rows[] = {
		/* differences and where the count stops them */
		{ "abc", "abd", 3, -1 },
		{ "abd", "abc", 3, 1 },
		{ "abc", "abd", 2, 0 },
		{ "abc", "abd", 1, 0 },
		{ "abc", "abd", SIZE_MAX_N, -1 },
		{ "b", "a", 1, 1 },
		{ "abcX", "abcY", 3, 0 },
		{ "abcX", "abcY", 4, 'X' - 'Y' },
		/* one string ends first: the zero byte is a difference */
		{ "abc", "ab", 10, 99 },
		{ "ab", "abc", 10, -99 },
		{ "a", "", 1, 'a' },
		{ "", "a", 1, -'a' },
		{ "", "a", SIZE_MAX_N, -'a' },
		/* bytes as unsigned values: 0x80 and above sort last */
		{ bytes("\xff"), bytes("\x01"), 1, 254 },
		{ bytes("\x01"), bytes("\xff"), 1, -254 },
		{ bytes("\x80"), "", 5, 128 },
		{ "", bytes("\x80"), 5, -128 },
		{ bytes("\x80"), bytes("\x7f"), 1, 1 },
		{ bytes("\xff"), "", 1, 255 },
		{ "", bytes("\xff"), 1, -255 },
		{ bytes("x\xff"), bytes("x\x01"), 2, 254 },
		/* equal over the span */
		{ "", "", 1, 0 },
		{ "", "", SIZE_MAX_N, 0 },
		{ "abc", "abc", 3, 0 },
		{ "abc", "abc", 4, 0 },
		{ "abc", "abc", SIZE_MAX_N, 0 },
		{ "kernel", "kernel", SIZE_MAX_N - 1, 0 },
		{ "kernel", "kernel", SIZE_MAX_N - 2, 0 },
		{ "kernel", "kernel", SIZE_MAX_N - 3, 0 },
		/* nothing past the first zero byte counts */
		{ bytes("a\0x"), bytes("a\0y"), 3, 0 },
		/* n == 0 reads nothing and decides nothing */
		{ "a", "b", 0, 0 },
	};

	for (const row &r : rows) {
		for (placement where : { AT_END, AT_START }) {
			CAPTURE(r.s1);
			CAPTURE(r.s2);
			CAPTURE(r.n);
			CAPTURE(int(where));
			CHECK(compare_placed(terminated(r.s1), terminated(r.s2),
			    r.n, where) == r.expected);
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
	/*
	 * All strings of up to three bytes over an alphabet that holds the
	 * zero byte, the byte values on either side of 0x80, and the
	 * extremes.  Zero bytes inside a string end it early.
	 */
	const unsigned char alphabet[] = { 0x00, 0x01, 'a', 0x7f, 0x80, 0xff };
	const size_t counts[] = { 0, 1, 2, 3, 4, 5, SIZE_MAX_N };

	std::vector<std::vector<unsigned char>> strings = { {} };
	for (size_t from = 0; from < strings.size(); from++) {
		if (strings[from].size() == 3)
			continue;
		for (unsigned char c : alphabet) {
			std::vector<unsigned char> s = strings[from];
			s.push_back(c);
			strings.push_back(s);
		}
	}
	REQUIRE(strings.size() == 1 + 6 + 36 + 216);
	for (std::vector<unsigned char> &s : strings)
		s.push_back(0);

	size_t mismatches = 0;
	for (const std::vector<unsigned char> &a : strings) {
		for (const std::vector<unsigned char> &b : strings) {
			for (size_t n : counts) {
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

TEST_CASE_FIXTURE(clean_reports, "counts above 32 bits are counts, not their low 32 bits")
{
	/*
	 * Where size_t is wider than 32 bits, counts of 2^32 + k and 2^34 + k
	 * with a difference right after k equal positions: a count cut to
	 * its low 32 bits, k, would stop before the difference and return 0.
	 * Other counts near SIZE_MAX all keep their low 32 bits large.
	 */
	if (sizeof(size_t) <= 4) {
		MESSAGE("size_t is " << 8 * sizeof(size_t) << " bits wide here: no count goes above 32 bits");
		return;
	}
	const size_t two_to_32 = size_t(1) << 16 << 16;
	for (size_t high : { two_to_32, two_to_32 << 2, two_to_32 | 0x80000000u }) {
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
