/* SPDX-License-Identifier: ISC */
/*
 * What the Book E kernels share beyond their start code: the guard pages,
 * which each machine maps at the same place (booke.h), and no checks of
 * their own.
 */
#include "kernel.h"
#include "booke/booke.h"

unsigned char *
machine_guard_page(int i, const char **why)
{
	(void)why;
	return (unsigned char *)(GUARD_VIRT + 2 * i * PAGE_SIZE);
}

void
machine_checks(void)
{
}
