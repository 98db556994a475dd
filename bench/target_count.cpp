/*
 * Instruction counts on the target: calls each implementation on each
 * case a fixed number of times, between calls to bench_boundary(), under
 * qemu-ppc's per-instruction log.  count-instructions reads the log and
 * attributes every instruction executed between two boundaries, outside
 * this driver's own functions, to the implementation being measured.
 *
 * Prints the layout of the run for count-instructions:
 *   calls R
 *   impl NAME
 *   case BYTES NAME
 */
#include "bench_cases.h"

#include <libtesk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" void
teskns_kern_assert(const char *, ...)
{
	abort();	/* the benchmark passes no null pointer */
}

namespace {

const int CALLS = 4;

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
	for (int i = 0; i < CALLS; i++)
		sink = fn(s1, s2, n);
}

alignas(16) char b1[bench::BUFSIZE];
alignas(16) char b2[bench::BUFSIZE];

} // namespace

int
main()
{
	const struct {
		const char *name;
		bench::strncmp_fn fn;
	} impls[] = {
		{ "libtesk", teskns_strncmp },
		{ "baseline", baseline_strncmp },
		{ "libc", strncmp },
	};

	printf("calls %d\n", CALLS);
	for (const auto &impl : impls)
		printf("impl %s\n", impl.name);
	for (const bench::bench_case &c : bench::cases)
		printf("case %zu %s\n", c.bytes, c.name);
	fflush(stdout);

	for (const auto &impl : impls) {
		for (const bench::bench_case &c : bench::cases) {
			bench::fill(c, b1, b2);
			bench_boundary();
			bench_measure(impl.fn, b1, b2, c.n);
		}
	}
	bench_boundary();
	return 0;
}
