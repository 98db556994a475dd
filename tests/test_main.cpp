/* SPDX-License-Identifier: ISC */
/*
 * The test programs' main: doctest's, with a listener that prints its
 * test cases in the protocol of every suite (tests/ktap): the version
 * line, a line per test case, "ok N NAME" or "not ok N NAME", after
 * doctest's own report of a failure, and the plan last.
 */
#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN
#include "doctest.h"

#include <cstdio>

namespace {

struct check_lines : doctest::IReporter {
	const doctest::TestCaseData *current = nullptr;
	unsigned ran = 0;

	explicit check_lines(const doctest::ContextOptions &) {}

	void test_run_start() override { std::printf("KTAP version 1\n"); }
	void test_case_start(const doctest::TestCaseData &tc) override { current = &tc; }
	void test_case_end(const doctest::CurrentTestCaseStats &st) override
	{
		std::printf("%s %u %s\n", st.testCaseSuccess ? "ok" : "not ok", ++ran,
			    current->m_name);
		std::fflush(stdout);
	}
	void test_run_end(const doctest::TestRunStats &) override
	{
		std::printf("1..%u\n", ran);
		std::fflush(stdout);
	}

	void report_query(const doctest::QueryData &) override {}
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
