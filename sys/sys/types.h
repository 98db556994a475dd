/* SPDX-License-Identifier: ISC */
/*
 * Kernel system types.
 *
 * Only what the freestanding kernel support code needs: the size type,
 * taken from the compiler so that it matches the target's ABI (32 bits on
 * 32-bit PowerPC, 64 bits on an LP64 host), and the null pointer constant.
 */
#ifndef _SYS_TYPES_H_
#define _SYS_TYPES_H_

typedef __SIZE_TYPE__ size_t;

/*
 * The kernel spells its null pointer constant the C way in C and C++ alike,
 * so that an assertion on a pointer reads the same whatever language the
 * source is in.  Comparing any object pointer against it is valid C++;
 * C++ code that needs a null pointer value uses nullptr.
 */
#ifndef NULL
#define NULL ((void *)0)
#endif

#endif /* !_SYS_TYPES_H_ */
