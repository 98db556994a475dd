/* SPDX-License-Identifier: ISC */
/*
 * Every routine of the library's export list, as the kernels' makefile
 * writes them from lib/libtesk/libtesk.map (exports.c): referring to all
 * of them, each image links every routine, whichever its checks call.
 */
#ifndef EXPORTS_H
#define EXPORTS_H

struct kernel_export {
	const char	*name;		/* NULL ends the table */
	const void	*addr;
};

extern const struct kernel_export kernel_exports[];

#endif /* !EXPORTS_H */
