/* SPDX-License-Identifier: ISC */
/*
 * Timings on the host with Google Benchmark: the library's source built
 * for the host, the same baseline, and the host C library's strncmp, on
 * the same cases as the instruction counts on the target.  Prints Google
 * Benchmark's own report, then a table of bytes per second and ratios.
 */
#include "bench_cases.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

extern "C" void
teskns_kern_assert(const char *, ...)
{
	abort();	/* the benchmark passes no null pointer */
}

namespace {

alignas(16) char b1[bench::ncases][bench::BUFSIZE];
alignas(16) char b2[bench::ncases][bench::BUFSIZE];

void
run(benchmark::State &state, bench::strncmp_fn fn, size_t c)
{
	bench::strncmp_fn volatile call = fn;
	const bench::bench_case &bc = bench::cases[c];

	for (auto _ : state)
		benchmark::DoNotOptimize(call(b1[c], b2[c], bc.n));
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bc.bytes));
}

/*
 * Keeps each run's time per call, for the table of ratios.  Its report is
 * coloured only on a terminal: a reporter of the program's own does not
 * follow --benchmark_color, so it asks itself.
 */
class table_reporter : public benchmark::ConsoleReporter {
public:
	std::map<std::string, double> ns;

	table_reporter()
	    : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular)
	{
	}

	void ReportRuns(const std::vector<Run> &runs) override
	{
		for (const Run &r : runs)
			ns[r.benchmark_name()] = r.GetAdjustedRealTime();
		ConsoleReporter::ReportRuns(runs);
	}
};

std::string
bench_name(size_t i, size_t c)
{
	return std::string(bench::impls[i].name) + "/" + bench::cases[c].name;
}

} // namespace

int
main(int argc, char **argv)
{
	for (size_t c = 0; c < bench::ncases; c++) {
		bench::fill(bench::cases[c], b1[c], b2[c]);
		for (size_t i = 0; i < bench::nimpls; i++)
			benchmark::RegisterBenchmark(bench_name(i, c).c_str(), run,
			    bench::impls[i].fn, c);
	}
	benchmark::Initialize(&argc, argv);
	table_reporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);

	printf("\n%-26s %10s %10s %10s %9s %9s\n", "host, ns per call",
	    "libtesk", "baseline", "libc", "lib/base", "lib/libc");
	for (size_t c = 0; c < bench::ncases; c++) {
		double t[bench::nimpls];
		for (size_t i = 0; i < bench::nimpls; i++)
			t[i] = reporter.ns[bench_name(i, c)];
		printf("%-26s %10.2f %10.2f %10.2f %9.3f %9.3f\n",
		    bench::cases[c].name, t[0], t[1], t[2], t[0] / t[1],
		    t[0] / t[2]);
	}
	printf("\n%-26s %10s %10s %10s\n", "host, GB/s", "libtesk",
	    "baseline", "libc");
	for (size_t c = 0; c < bench::ncases; c++) {
		const bench::bench_case &bc = bench::cases[c];
		if (bc.bytes < 64)
			continue;
		printf("%-26s", bc.name);
		for (size_t i = 0; i < bench::nimpls; i++)
			printf(" %10.3f", double(bc.bytes) /
			    reporter.ns[bench_name(i, c)]);
		printf("\n");
	}
	benchmark::Shutdown();
	return 0;
}
