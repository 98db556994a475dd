/* SPDX-License-Identifier: ISC */
/*
 * harness: runs one PowerPC instruction word per line of standard input
 * on the machine (under qemu-ppc), for check-semantics.
 *
 * Each line is "WORD R5 R6 R7 R8 CR XER" in hex: the registers, CR and XER
 * are set, the word runs, and "R5 R6 R7 R8 CR XER" is printed after it.
 * The word runs in a stub built in an executable page: the instruction
 * under test uses only r5-r8, CR and XER; the stub keeps its pointer in
 * r3 and saves the caller's CR, which holds fields a call must keep.
 */
#include <stdint.h>
#include <stdio.h>
#include <sys/mman.h>

struct io {
	uint32_t r5, r6, r7, r8, cr, xer;
};

#define LWZ(rd, d)	(32u << 26 | (rd) << 21 | 3u << 16 | (d))
#define STW(rs, d)	(36u << 26 | (rs) << 21 | 3u << 16 | (d))
#define MFCR(rd)	(31u << 26 | (rd) << 21 | 19u << 1)
#define MTCRF(rs)	(31u << 26 | (rs) << 21 | 0xffu << 12 | 144u << 1)
#define MFXER(rd)	(31u << 26 | (rd) << 21 | 1u << 16 | 339u << 1)
#define MTXER(rs)	(31u << 26 | (rs) << 21 | 1u << 16 | 467u << 1)
#define BLR		0x4e800020u

int main(void)
{
	uint32_t *code = mmap(0, 4096, PROT_READ | PROT_WRITE | PROT_EXEC,
			      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	if (code == MAP_FAILED) {
		perror("mmap");
		return 1;
	}
	unsigned word;
	struct io io;
	setvbuf(stdout, NULL, _IOLBF, 0); /* a crash shows which case */
	while (scanf("%x %x %x %x %x %x %x", &word, &io.r5, &io.r6, &io.r7,
		     &io.r8, &io.cr, &io.xer) == 7) {
		unsigned n = 0;
		code[n++] = MFCR(11);
		code[n++] = LWZ(5, 0);
		code[n++] = LWZ(6, 4);
		code[n++] = LWZ(7, 8);
		code[n++] = LWZ(8, 12);
		code[n++] = LWZ(10, 16);
		code[n++] = MTCRF(10);
		code[n++] = LWZ(10, 20);
		code[n++] = MTXER(10);
		code[n++] = word;
		code[n++] = STW(5, 0);
		code[n++] = STW(6, 4);
		code[n++] = STW(7, 8);
		code[n++] = STW(8, 12);
		code[n++] = MFCR(10);
		code[n++] = STW(10, 16);
		code[n++] = MFXER(10);
		code[n++] = STW(10, 20);
		code[n++] = MTCRF(11);
		code[n++] = BLR;
		__builtin___clear_cache((char *)code, (char *)(code + n));
		((void (*)(struct io *))code)(&io);
		printf("%08x %08x %08x %08x %08x %08x\n", io.r5, io.r6, io.r7,
		       io.r8, io.cr, io.xer);
	}
	return 0;
}
