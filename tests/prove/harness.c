/* SPDX-License-Identifier: ISC */
/*
 * harness: runs one PowerPC instruction word per line of standard input
 * on the machine (under qemu-ppc), for check-semantics.
 *
 * Each line is, in hex, "WORD PAD R... CR XER LR CTR MEMORY": the word,
 * where a taken branch is to land (0 for no branch), the registers r0,
 * r3-r12 and r14-r31, CR, XER, LR, CTR, and the 64 bytes of the memory
 * window at 0xffff8800.  The state is set, the word runs at 0x62000000,
 * and the same fields are printed after it, PAD replaced by where it
 * went on to: 0x62000004, or PAD when a branch took it there.
 *
 * The word runs in a stub built in an executable region of 64 MiB around
 * it, so that a branch may go as far as its field reaches.  The stub
 * sets and reads every register through the page at 0xffff8000, which a
 * D-form with rA = 0 reaches without a base register; it keeps r1, r2
 * and r13 for the program, and gives back the registers and CR fields a
 * call must keep.  A taken branch lands on a word that branches to one
 * of the stub's exits for it, the one before the word for a branch back
 * (as far as 32 MiB back reaches only what lies before the word), the
 * other for one forward; a branch that lands anywhere else meets an
 * invalid instruction, and the output ends there.
 */
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>

#include "insn_fields.h"

#define IO	0xffff8000u		/* the state, in and out */
#define WINDOW	0xffff8800u		/* the memory the cases reach */
#define CODE	0x60000000u
#define CODE_SIZE 0x04000000u
#define AT	0x62000000u		/* the word under test */
#define STUB_BEFORE 0x200u		/* the stub's first word, before AT */

enum { IN = 0x000, OUT = 0x100 };	/* regs[32], CR, XER, LR, CTR, where */
enum { CR_ = 0x80, XER_ = 0x84, LR_ = 0x88, CTR_ = 0x8c, WHERE_ = 0x90 };

static const int regs[] = {0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19,
			   20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
#define NREGS (sizeof regs / sizeof regs[0])

/* Instruction words. */
#define LWZ0(rt, off)	insn_d(32u, rt, 0u, (off) - 0x8000u)		/* lwz rt,IO+off(0) */
#define STW0(rs, off)	insn_d(36u, rs, 0u, (off) - 0x8000u)
#define LWZ(rt, d, ra)	insn_d(32u, rt, ra, d)
#define STW(rs, d, ra)	insn_d(36u, rs, ra, d)
#define STWU(rs, d, ra)	insn_d(37u, rs, ra, d)
#define ADDI(rt, ra, d)	insn_d(14u, rt, ra, d)
#define ADDIS(rt, ra, d) insn_d(15u, rt, ra, d)
#define ORI(ra, rs, d)	insn_d(24u, rs, ra, d)
#define NOP		ORI(0u, 0u, 0u)
#define LMW(rt, d, ra)	insn_d(46u, rt, ra, d)
#define STMW(rs, d, ra)	insn_d(47u, rs, ra, d)
#define MFSPR(rt, spr)	insn_spr(31u, rt, spr, 339u)
#define MTSPR(spr, rs)	insn_spr(31u, rs, spr, 467u)
#define MFCR(rt)	insn_x(31u, rt, 0u, 0u, 19u, 0u)
#define MTCRF(rs)	(insn_x(31u, rs, 0u, 0u, 144u, 0u) | insn_put(INSN_FXM, 0xffu))
#define B(from, to)	insn_b(18u, (int32_t)((to) - (from)), 0u)
#define BLR		insn_x(19u, 20u, 0u, 0u, 16u, 0u)	/* bclr 20,0 */

static uint32_t *code;
static uint32_t n;	/* the next word of the stub */

static void emit(uint32_t w) { code[(AT - STUB_BEFORE - CODE) / 4 + n++] = w; }
static uint32_t here(void) { return AT - STUB_BEFORE + 4 * n; }

static void load_const(int r, uint32_t v)
{
	emit(ADDIS(r, 0u, v >> 16));
	emit(ORI(r, r, v & 0xffff));
}

/* An exit: the state out, then where the word went on to. */
static void exit_stub(uint32_t where)
{
	for (unsigned i = 0; i < NREGS; i++)
		emit(STW0((uint32_t)regs[i], OUT + 4u * (uint32_t)regs[i]));
	emit(MFCR(0));
	emit(STW0(0u, OUT + CR_));
	emit(MFSPR(0u, 1u));
	emit(STW0(0u, OUT + XER_));
	emit(MFSPR(0u, 8u));
	emit(STW0(0u, OUT + LR_));
	emit(MFSPR(0u, 9u));
	emit(STW0(0u, OUT + CTR_));
	load_const(0, where);
	emit(STW0(0u, OUT + WHERE_));
}

static int hexbyte(const char *s)
{
	unsigned v;
	return sscanf(s, "%2x", &v) == 1 ? (int)v : -1;
}

int main(void)
{
	volatile uint32_t *io = mmap((void *)IO, 0x1000, PROT_READ | PROT_WRITE,
				     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
	code = mmap((void *)CODE, CODE_SIZE, PROT_READ | PROT_WRITE | PROT_EXEC,
		    MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
	if (io == MAP_FAILED || code == MAP_FAILED) {
		perror("mmap");
		return 1;
	}
	volatile uint8_t *window = (volatile uint8_t *)WINDOW;
	setvbuf(stdout, NULL, _IOLBF, 0); /* a crash shows which case */
	char line[2048];
	while (fgets(line, sizeof line, stdin)) {
		unsigned word, pad, v[NREGS + 4];
		char mem[200];
		int at, k;
		if (sscanf(line, "%x %x%n", &word, &pad, &at) != 2)
			break;
		for (unsigned i = 0; i < NREGS + 4; i++) {
			if (sscanf(line + at, "%x%n", &v[i], &k) != 1)
				return 2;
			at += k;
		}
		if (sscanf(line + at, "%199s", mem) != 1 || strlen(mem) != 128)
			return 2;
		for (unsigned i = 0; i < NREGS; i++)
			io[(IN + 4 * (unsigned)regs[i]) / 4] = v[i];
		io[(IN + CR_) / 4] = v[NREGS];
		io[(IN + XER_) / 4] = v[NREGS + 1];
		io[(IN + LR_) / 4] = v[NREGS + 2];
		io[(IN + CTR_) / 4] = v[NREGS + 3];
		for (unsigned i = 0; i < 64; i++)
			window[i] = (uint8_t)hexbyte(mem + 2 * i);

		/* The stub: first the exit of a branch back; then the caller's
		 * registers kept in a frame, the state in, the word, the
		 * exit of the way on and of a branch forward, and what
		 * restores the caller's registers.  The branches to it are
		 * filled in once it is known where it is. */
		n = 0;
		uint32_t taken_back = here();
		exit_stub(pad);
		uint32_t back_to_restore = n++;
		uint32_t entry = here();
		emit(STWU(1u, -128u, 1u));
		emit(MFSPR(0u, 8u));
		emit(STW(0u, 132u, 1u));
		emit(STW(2u, 8u, 1u));
		emit(STMW(13u, 12u, 1u));
		emit(MFCR(0));
		emit(STW(0u, 92u, 1u));
		emit(LWZ0(0u, IN + CR_));
		emit(MTCRF(0u));
		emit(LWZ0(0u, IN + XER_));
		emit(MTSPR(1u, 0u));
		emit(LWZ0(0u, IN + LR_));
		emit(MTSPR(8u, 0u));
		emit(LWZ0(0u, IN + CTR_));
		emit(MTSPR(9u, 0u));
		for (unsigned i = NREGS; i-- > 0;) /* r0 last */
			emit(LWZ0((uint32_t)regs[i], IN + 4u * (uint32_t)regs[i]));
		if (here() > AT)
			return 3;
		while (here() < AT)
			emit(NOP);
		emit(word);
		exit_stub(AT + 4);
		uint32_t on_to_restore = n++;
		uint32_t taken_forward = here();
		exit_stub(pad);
		uint32_t restore = here();
		code[(AT - STUB_BEFORE - CODE) / 4 + back_to_restore] =
			B(AT - STUB_BEFORE + 4 * back_to_restore, restore);
		code[(AT - STUB_BEFORE - CODE) / 4 + on_to_restore] =
			B(AT - STUB_BEFORE + 4 * on_to_restore, restore);
		emit(LWZ(0u, 92u, 1u));
		emit(MTCRF(0u));
		emit(LMW(13u, 12u, 1u));
		emit(LWZ(2u, 8u, 1u));
		emit(LWZ(0u, 132u, 1u));
		emit(MTSPR(8u, 0u));
		emit(ADDI(1u, 1u, 128u));
		emit(BLR);
		uint32_t end = here();
		if (pad) {
			if ((pad >= AT - STUB_BEFORE && pad < end) || pad < CODE ||
			    pad >= CODE + CODE_SIZE || pad % 4)
				return 4;
			code[(pad - CODE) / 4] = B(pad, pad < AT ? taken_back : taken_forward);
			__builtin___clear_cache((char *)&code[(pad - CODE) / 4],
						(char *)&code[(pad - CODE) / 4 + 1]);
		}
		__builtin___clear_cache((char *)(uintptr_t)(AT - STUB_BEFORE), (char *)(uintptr_t)end);
		((void (*)(void))(uintptr_t)entry)();
		if (pad) {
			code[(pad - CODE) / 4] = 0;
			__builtin___clear_cache((char *)&code[(pad - CODE) / 4],
						(char *)&code[(pad - CODE) / 4 + 1]);
		}

		for (unsigned i = 0; i < NREGS; i++)
			printf("%08x ", io[(OUT + 4 * (unsigned)regs[i]) / 4]);
		printf("%08x %08x %08x %08x %08x ", io[(OUT + CR_) / 4], io[(OUT + XER_) / 4],
		       io[(OUT + LR_) / 4], io[(OUT + CTR_) / 4], io[(OUT + WHERE_) / 4]);
		for (unsigned i = 0; i < 64; i++)
			printf("%02x", window[i]);
		printf("\n");
	}
	return 0;
}
