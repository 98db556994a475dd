// SPDX-License-Identifier: ISC
// The probe that shows what a target's ABI brings by itself, compiled
// and linked as the library is (scripts/check-objects, tests/check-archive):
// a routine that tail-calls a cold helper with a string on its rare path,
// as the library's does, with no data of its own.
extern "C" void probe_report(const char *, ...);
static int __attribute__((__noinline__, __cold__))
probe_rare(const char *p)
{
	probe_report("%s", p);
	return 0;
}
extern "C" int
probe(const char *p)
{
	if (__builtin_expect(p == 0, 0))
		return probe_rare(p);
	return *p;
}
