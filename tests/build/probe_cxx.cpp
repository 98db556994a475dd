/*
 * A C++ source for the build's checks, added to a scratch copy's library:
 * the functions it defines and the one it refers to have C++ names, and
 * all of them must take the link-name prefix.
 */
#include <sys/types.h>
#include <lib/libkern/libkern.h>

namespace probe {

int helper(int v);

int
twice(int v)
{
	KASSERT(v != 0);
	return helper(v) * 2;
}

} // namespace probe
