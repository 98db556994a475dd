/*
 * A C++ source for the build's checks, added to a scratch copy's library:
 * the functions it defines and the one it refers to have C++ names, and
 * all of them must take the link-name prefix, also one that only takes a
 * type of std among its parameters.
 */
#include <sys/types.h>
#include <lib/libkern/libkern.h>

/* The standard's type, declared here as the freestanding build has no <new>. */
namespace std {
enum class align_val_t : size_t {};
}

namespace probe {

int helper(int v);

int
twice(int v)
{
	KASSERT(v != 0);
	return helper(v) * 2;
}

size_t
aligned_block(std::align_val_t a)
{
	return size_t(a);
}

} // namespace probe
