/* SPDX-License-Identifier: ISC */
/*
 * The test programs' main: doctest's, with a listener that prints one
 * line per test case, "ok    NAME" or "FAIL  NAME", which the suites
 * count (tests/run-suite).  doctest's own report of a failure follows it.
 */
#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN
#include "doctest.h"

#include <cstdio>

namespace {

struct check_lines : doctest::IReporter {
	const doctest::TestCaseData *current = nullptr;

	explicit check_lines(const doctest::ContextOptions &) {}

	void test_case_start(const doctest::TestCaseData &tc) override { current = &tc; }
	void test_case_end(const doctest::CurrentTestCaseStats &st) override
	{
		std::printf("%s  %s\n", st.testCaseSuccess ? "ok  " : "FAIL", current->m_name);
		std::fflush(stdout);
	}

	void report_query(const doctest::QueryData &) override {}
	void test_run_start() override {}
	void test_run_end(const doctest::TestRunStats &) override {}
	void test_case_reenter(const doctest::TestCaseData &) override {}
	void test_case_exception(const doctest::TestCaseException &) override {}
	void subcase_start(const doctest::SubcaseSignature &) override {}
	void subcase_end() override {}
	void log_assert(const doctest::AssertData &) override {}
	void log_message(const doctest::MessageData &) override {}
	void test_case_skipped(const doctest::TestCaseData &) override {}
};

} // namespace

REGISTER_LISTENER("check_lines", 1, check_lines);
