/*
 * A C source for the build's checks, added to a scratch copy's library:
 * its reports must name the file without its suffix, as a C++ source's
 * do, and its object must hold that path once for both assertions.
 */
#include <sys/types.h>
#include <lib/libkern/libkern.h>

int probe_c(const char *a, const char *b);

int
probe_c(const char *a, const char *b)
{
	KASSERT(a != NULL);
	KASSERT(b != NULL);
	return 0;
}
