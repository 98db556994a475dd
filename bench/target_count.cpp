/* SPDX-License-Identifier: ISC */
/*
 * Instruction counts on the target: calls each implementation on each
 * case once, between calls to bench_boundary(), under
 * qemu's per-instruction log.  count-instructions reads the log and
 * attributes every instruction executed between two boundaries, outside
 * this driver's own functions, to the implementation being measured.
 *
 *   target_count          the benchmark's cases, each called once
 *   target_count sweep    equal strings of every length from 0 to
 *                         SWEEP_MAX, each called once
 *
 * Prints the layout of the run for count-instructions:
 *   routine NAME      the library's routine that the first impl calls
 *   calls R
 *   impl NAME
 *   case BYTES NAME
 */
#include "bench_cases.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" void
teskns_kern_assert(const char *, ...)
{
	abort();	/* the benchmark passes no null pointer */
}

namespace {

/*
 * Once is exact: the code is the same at every call, and a static program
 * resolves nothing lazily.  Each instruction is a line of the log, so
 * fewer calls make the count quicker.
 */
const int calls = 1;
const size_t SWEEP_MAX = 256;

volatile int sink;

/* Where one measured stretch ends and the next begins. */
extern "C" __attribute__((__noinline__)) void
bench_boundary(void)
{
	sink = sink + 1;
}

/* Through a volatile pointer, so no call is inlined or folded. */
extern "C" __attribute__((__noinline__)) void
bench_measure(bench::strncmp_fn volatile fn, const char *s1, const char *s2,
    size_t n)
{
	for (int i = 0; i < calls; i++)
		sink = fn(s1, s2, n);
}

alignas(16) char b1[bench::BUFSIZE];
alignas(16) char b2[bench::BUFSIZE];

/* Each case's strings, filled once, before the measured stretches. */
alignas(16) char case1[bench::ncases][bench::BUFSIZE];
alignas(16) char case2[bench::ncases][bench::BUFSIZE];

void
print_impls()
{
	printf("routine %s\n", bench::routine);
	printf("calls %d\n", calls);
	for (const auto &i : bench::impls)
		printf("impl %s\n", i.name);
}

/*
 * Equal strings of every length, in buffers filled once: each length only
 * moves the two zero bytes, so the log holds little but the calls.  Like
 * every function of the driver named bench_*, its own instructions are
 * not counted.
 */
extern "C" __attribute__((__noinline__)) int
bench_sweep(void)
{
	print_impls();
	for (size_t len = 0; len <= SWEEP_MAX; len++)
		printf("case %zu equal, %zu chars\n", len, len);
	fflush(stdout);

	for (size_t i = 0; i < SWEEP_MAX + 1; i++)
		b1[i] = b2[i] = char('a' + i % 26);
	for (const auto &i : bench::impls) {
		for (size_t len = 0; len <= SWEEP_MAX; len++) {
			b1[len] = b2[len] = '\0';
			bench_boundary();
			bench_measure(i.fn, b1, b2, SIZE_MAX);
			b1[len] = b2[len] = char('a' + len % 26);
		}
	}
	bench_boundary();
	return 0;
}

} // namespace

int
main(int argc, char **argv)
{
	if (argc > 1 && strcmp(argv[1], "sweep") == 0)
		return bench_sweep();

	print_impls();
	for (const bench::bench_case &c : bench::cases)
		printf("case %zu %s\n", c.bytes, c.name);
	fflush(stdout);

	for (size_t c = 0; c < bench::ncases; c++)
		bench::fill(bench::cases[c], case1[c], case2[c]);
	for (const auto &impl : bench::impls) {
		for (size_t c = 0; c < bench::ncases; c++) {
			bench_boundary();
			bench_measure(impl.fn, case1[c], case2[c], bench::cases[c].n);
		}
	}
	bench_boundary();
	return 0;
}
