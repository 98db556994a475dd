/* SPDX-License-Identifier: ISC */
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
 * The file an assertion stands in is __FILE__: the build maps it to
 * the path the compiler was given, with the tree's root shown as /usr/src
 * and without the source's suffix, so that a report names the same file
 * whether the source is C or C++.  Being one string literal, it is kept
 * once per object however many assertions the file holds.
 *
 * KASSERT expands its argument before turning it into text, so the report
 * shows the condition as compiled: "s1 != ((void *)0)" for s1 != NULL.
 */
#define KASSERT(e)	__KASSERT(e)
#define __KASSERT(e)	(__predict_true(e) ? (void)0 :			\
	kern_assert(__KASSERTSTR, "", #e, __FILE__, __LINE__))

#endif /* !_LIB_LIBKERN_LIBKERN_H_ */
