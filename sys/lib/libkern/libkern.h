/*
 * Kernel support library: the routines every kernel component may call,
 * and the kernel assertion machinery.
 *
 * Includable from C and C++.  Freestanding: nothing here comes from a
 * hosted C or C++ library.
 */
#ifndef _LIB_LIBKERN_LIBKERN_H_
#define _LIB_LIBKERN_LIBKERN_H_

#include <sys/types.h>

#define __predict_true(e)	__builtin_expect(!!(e), 1)
#define __predict_false(e)	__builtin_expect(!!(e), 0)

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Report a failed kernel assertion.  Supplied by the kernel, not by this
 * library; it may return, and the code that asserted then goes on.
 */
void kern_assert(const char *fmt, ...)
    __attribute__((__format__(__printf__, 1, 2), __cold__));

int strncmp(const char *s1, const char *s2, size_t n);

#ifdef __cplusplus
}
#endif

/*
 * The assertion report: the word before "assertion" (empty for a plain
 * KASSERT), the condition's text, the source file and the line.
 */
#define __KASSERTSTR \
	"kernel %sassertion \"%s\" failed: file \"%s\", line %d "

/*
 * The source file an assertion stands in, as the compiler was given it
 * (the build maps the tree's root to /usr/src), without its suffix, so
 * that a report names the same file whether the source is C or C++.
 */
#ifdef __cplusplus
template <size_t N>
struct __kassert_srcname {
	char name[N] = {};

	constexpr __kassert_srcname(const char (&path)[N])
	{
		size_t end = N - 1;

		for (size_t i = N - 1; i > 0 && path[i - 1] != '/'; i--) {
			if (path[i - 1] == '.') {
				end = i - 1;
				break;
			}
		}
		for (size_t i = 0; i < end; i++)
			name[i] = path[i];
	}
};

#define __KASSERTFILE ([]() -> const char * {				\
	static constexpr __kassert_srcname<sizeof(__FILE__)> __src(__FILE__); \
	return __src.name;						\
}())
#else
#define __KASSERTFILE __FILE__
#endif

/*
 * KASSERT expands its argument before turning it into text, so the report
 * shows the condition as compiled: "s1 != ((void *)0)" for s1 != NULL.
 */
#define KASSERT(e)	__KASSERT(e)
#define __KASSERT(e)	(__predict_true(e) ? (void)0 :			\
	kern_assert(__KASSERTSTR, "", #e, __KASSERTFILE, __LINE__))

#endif /* !_LIB_LIBKERN_LIBKERN_H_ */
