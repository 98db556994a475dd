/* SPDX-License-Identifier: ISC */
/*
 * strncmp: bounded comparison of two strings, shared by the C library
 * and the kernel support library, and built freestanding: it calls
 * nothing but the kernel assertion.
 *
 * Compares the strings s1 and s2, each ending at its first zero byte, over
 * at most n positions.  Returns 0 when they are equal over that span,
 * otherwise the difference of the first pair of bytes that differ, both
 * taken as unsigned char: anything from -255 to 255.
 *
 * Reading rules that callers rely on: one byte of each string per
 * position, from the lowest address upward, never a wider access, and
 * never a byte beyond the position where the result is decided.  So at
 * most n bytes of either string are read, and nothing past the first zero
 * byte of either, however large n is.
 *
 * A null string pointer is a caller's bug: it is reported through the
 * kernel assertion, and if that returns, the null string compares as the
 * empty string without being read.
 *
 * The routine keeps no state and writes no memory but its own frame, so
 * any number of threads may call it at once.
 */

#include <sys/types.h>
#include <lib/libkern/libkern.h>

/*
 * The argument tests, out of line and cold: only a null pointer leads
 * here, so the comparison path holds no call.  Each failed test is
 * reported, the one on s1 first, both before n is looked at; then the
 * null string compares as the empty string, and only the other string,
 * where it is not null, is read at position 0.
 *
 * The arguments are kept in the frame across the reports, not in the
 * registers that a call must preserve: saving three of those, gcc -Os on
 * 32-bit PowerPC restores them through a routine of its own runtime
 * (_restgpr_29_x), which a kernel does not link.
 */
static int __attribute__((__noinline__, __cold__))
strncmp_nullarg(const char *arg1, const char *arg2, size_t count)
{
	const char *volatile s1 = arg1;
	const char *volatile s2 = arg2;
	volatile size_t n = count;

	/*
	 * Kernels match reports by file and line: these two tests stay on
	 * lines 52 and 53, which the tests of the library check.
	 */
	KASSERT(s1 != NULL);
	KASSERT(s2 != NULL);

	if (n == 0)
		return 0;
	if (s1 != NULL)
		return *(const unsigned char *)s1;
	if (s2 != NULL)
		return -*(const unsigned char *)s2;
	return 0;
}

#if defined(__powerpc__) && !defined(__powerpc64__)
/*
 * 32-bit PowerPC: the whole comparison is one asm statement, as no C
 * spelling of it gets these instructions out of gcc or clang.  Each
 * position costs five:
 *
 *	lbzu	r7,1(r6)	c1, s1 moved on
 *	lbzu	r8,1(r4)	c2, s2 moved on
 *	addic	r0,r7,-1	CA = (c1 != 0)
 *	subfe.	r3,r8,r7	c1 - c2 - 1 + CA: zero exactly when c1 == c2 != 0
 *	bdnzt	eq,loop		on while equal and not 0, if positions are left
 *
 * No single instruction sets a condition bit for "equal and not 0": the
 * carry of addic takes the zero test into subfe.  Where c1 is 0 the carry
 * is clear and subfe. gives -c2 - 1, never zero; elsewhere it gives
 * c1 - c2.  However the loop ends (a difference, the end of both strings,
 * or the count), c1 - c2 is then the result: one subf.  The count is n
 * itself, in CTR, which bdnzt tests in the same branch; CTR has 32 bits,
 * so every n fits.
 *
 * The entry: s1 is tested as it is copied (r3 is to take the result),
 * then s2, and a null one goes to the argument tests by a branch, with the
 * arguments and the caller's LR as they came: a tail call, so that the
 * comparison path holds no call.  n is tested as it is moved into r3,
 * which is then the 0 that n = 0 returns; then position 0 on its own,
 * its difference returned at once, as most comparisons of names are
 * decided there.  That is 6 instructions for n = 0 and 10 for a
 * difference at position 0.  Forward branches and conditional returns are
 * predicted not taken and the loop's backward branch taken, as the
 * defaults have it, so no hint is written.
 *
 * The asm returns by itself (blr, beqlr, bnelr) or leaves by the branch to
 * strncmp_nullarg, and nothing falls through to its end: it is the whole
 * body, and the function must have no frame and save no register.  So the
 * asm starts by making sure that it is the function's first instruction:
 * a build whose flags put anything before it (a frame at -O0 or with
 * -fno-omit-frame-pointer, a call of _mcount for -pg, a stack protector's
 * canary) fails to assemble, rather than return with that frame still
 * up.  The checks of the archive and the proof of its object show the
 * rest for every build.  Only registers that a call may change are used:
 * r0, r3-r8, CTR, CR0, CR1 and XER.  The helper is an operand, so the
 * compiler keeps it, with the calling convention that the branch relies
 * on, as its address is taken.
 *
 * To a debugger the asm is one line of strncmp, the line of __asm__: a
 * breakpoint on strncmp stops there, stepi goes an instruction at a time,
 * and step goes on to the caller or, for a null pointer, into the lines of
 * strncmp_nullarg.
 */
/*
 * The asm's first lines: nothing may come before them in strncmp.  gas
 * knows their distance from the entry as it reads them; clang's assembler
 * knows it only as it lays the code out, where a negative .skip is an
 * error ("invalid number of bytes").
 */
#if defined(__clang__)
#define STRNCMP_AT_ENTRY(entry)						\
	"0:	.skip	-(0b - " entry ")\n"
#else
#define STRNCMP_AT_ENTRY(entry)						\
	"	.if	. - " entry "\n"						\
	"	.error	\"strncmp: the compiler put code before its asm\"\n"	\
	"	.endif\n"
#endif

extern "C" int
strncmp(const char *s1, const char *s2, size_t n)
{
	register const char *a1 __asm__("r3") = s1;
	register const char *a2 __asm__("r4") = s2;
	register size_t an __asm__("r5") = n;

	__asm__ volatile(
	STRNCMP_AT_ENTRY("%c4")
	"	mr.	%%r6,%%r3\n"		/* s1, tested */
	"	cmpwi	%%cr1,%%r4,0\n"		/* s2 */
	"	beq	%%cr0,9f\n"
	"	beq	%%cr1,9f\n"
	"	mr.	%%r3,%%r5\n"		/* n, tested: 0 is the result */
	"	beqlr\n"
	"	lbz	%%r7,0(%%r6)\n"		/* position 0 */
	"	lbz	%%r8,0(%%r4)\n"
	"	subf.	%%r3,%%r8,%%r7\n"
	"	bnelr\n"
	"	mtctr	%%r5\n"
	"	cmpwi	%%r7,0\n"
	"	bdnzf	eq,1f\n"		/* not the end, and n > 1 */
	"	blr\n"				/* r3 = 0 */
	"	.p2align 4\n"			/* the loop on a 16-byte boundary */
	"1:	lbzu	%%r7,1(%%r6)\n"
	"	lbzu	%%r8,1(%%r4)\n"
	"	addic	%%r0,%%r7,-1\n"
	"	subfe.	%%r3,%%r8,%%r7\n"
	"	bdnzt	eq,1b\n"
	"	subf	%%r3,%%r8,%%r7\n"
	"	blr\n"
	"9:	b	%c3\n"			/* a null pointer: tail call */
	: "+r"(a1), "+r"(a2), "+r"(an)
	: "i"(strncmp_nullarg), "i"(strncmp)
	: "r0", "r6", "r7", "r8", "ctr", "cr0", "cr1", "xer", "memory");
	__builtin_unreachable();
}
#else
/*
 * The comparison from position 1 on, four positions per trip, so that the
 * count is tested once per four positions.  p1 and p2 point at the last
 * position compared, which was equal and not the end; n positions are
 * left, at least one.  The pointers move before each pair is loaded, so
 * that the steps fold the increments into their loads.
 *
 * Bytes are compared as bytes, and widened to int only when their
 * difference is returned (m68k would otherwise widen both at every
 * position).  Each step leaves by its own return, the difference tested
 * first, so that no two tests merge into one computed flag; the end of
 * the strings is the rare exit.
 *
 * strncmp goes on here by a tail call, a branch, so that position 0 needs
 * no more registers than a call leaves free and saves none on the
 * targets that have few (i386, m68k, 32-bit ARM); the loop, which needs
 * more, saves them here.  gcc makes that call a branch on every target;
 * clang does not always (never on 32-bit PowerPC, nor in i386's
 * position-independent code), and a call would stand on the comparison
 * path, so with clang the loop is inlined into strncmp instead.
 */
#if defined(__clang__)
#define STRNCMP_REST_LINKAGE	__attribute__((__always_inline__)) inline
#else
#define STRNCMP_REST_LINKAGE	__attribute__((__noinline__))
#endif

static STRNCMP_REST_LINKAGE int
strncmp_rest(const unsigned char *p1, const unsigned char *p2, size_t n)
{
	unsigned char c1, c2;

#define STRNCMP_STEP() do {						\
		c1 = *++p1;						\
		c2 = *++p2;						\
		if (c1 != c2)						\
			return c1 - c2;					\
		if (__predict_false(c1 == 0))				\
			return 0;					\
	} while (0)

	for (size_t blocks = n >> 2; blocks-- != 0;) {
		STRNCMP_STEP();
		STRNCMP_STEP();
		STRNCMP_STEP();
		STRNCMP_STEP();
	}
	for (n &= 3; n != 0; n--)
		STRNCMP_STEP();
#undef STRNCMP_STEP
	return 0;
}

/*
 * The pointers, then n, then position 0 on its own, as most comparisons
 * of names are decided there.  No call is made here but the cold one of
 * the argument tests.  Each pointer is tested by its own branch, s2's
 * first: each leads to the same reports, made in order, and two branches
 * let the compiler keep the arguments where the argument tests want them.
 */
extern "C" int
strncmp(const char *s1, const char *s2, size_t n)
{
	if (__predict_false(s2 == NULL))
		return strncmp_nullarg(s1, s2, n);
	if (__predict_false(s1 == NULL))
		return strncmp_nullarg(s1, s2, n);
	/* Rare; its return kept out of line costs the other calls nothing. */
	if (__predict_false(n == 0))
		return 0;

	const unsigned char *p1 = (const unsigned char *)s1;
	const unsigned char *p2 = (const unsigned char *)s2;
	const unsigned char c1 = *p1;
	const unsigned char c2 = *p2;

	if (c1 != c2)
		return c1 - c2;
	if (c1 == 0 || --n == 0)
		return 0;
	return strncmp_rest(p1, p2, n);
}
#endif
