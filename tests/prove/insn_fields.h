/* SPDX-License-Identifier: ISC */
/*
 * insn_fields.h: where each field of a 32-bit PowerPC instruction word
 * lies, and the forms the check of the semantics builds from them.
 *
 * The decoder (decode.cpp) reads the fields through insn_get(), and the
 * words under test (semcheck.cpp) and the harness's stub (harness.c) are
 * built through insn_put(), so that a field is placed where it is read.
 * That the places are right is not taken from here: prove-semantics runs
 * the words on the machine, which reads them as the architecture does.
 * C and C++: harness.c runs on the machine, the rest on the host.
 */
#ifndef INSN_FIELDS_H
#define INSN_FIELDS_H

#include <stdint.h>

/* A field: its lowest bit, counted from the word's least significant end
 * (the architecture counts from the other end: bit 0 is 1 << 31), and
 * how many bits it has. */
struct insn_field {
	unsigned shift, bits;
};

static const struct insn_field
	INSN_OPCD = {26, 6},	/* the primary opcode */
	INSN_RT = {21, 5},	/* RT, RS; BO, BT */
	INSN_RA = {16, 5},	/* RA; BI, BA */
	INSN_RB = {11, 5},	/* RB; SH, BB */
	INSN_CRFD = {23, 3},	/* crfD, in RT's top bits */
	INSN_L = {21, 1},	/* a compare's L, RT's lowest bit */
	INSN_CRFS = {18, 3},	/* mcrf's crfS, in RA's top bits */
	INSN_D = {0, 16},	/* D, SIMM, UIMM */
	INSN_XO = {1, 10},	/* the extended opcode of X, XL and XFX forms */
	INSN_XO9 = {1, 9},	/* an XO form's, OE apart */
	INSN_XO5 = {1, 5},	/* an A form's (isel) */
	INSN_OE = {10, 1},
	INSN_BC = {6, 5},	/* isel's CR bit */
	INSN_MB = {6, 5},
	INSN_ME = {1, 5},
	INSN_FXM = {12, 8},	/* mtcrf's field mask */
	INSN_LI = {2, 24},	/* b's displacement, in words */
	INSN_BD = {2, 14},	/* bc's */
	INSN_AA = {1, 1},
	INSN_RC = {0, 1};	/* Rc; LK */
#define INSN_LK INSN_RC

static inline uint32_t insn_get(uint32_t w, struct insn_field f)
{
	return w >> f.shift & ((1u << f.bits) - 1);
}

static inline uint32_t insn_put(struct insn_field f, uint32_t v)
{
	return (v & ((1u << f.bits) - 1)) << f.shift;
}

/* A branch's displacement in bytes: the field, in words, sign-extended. */
static inline int32_t insn_get_disp(uint32_t w, struct insn_field f)
{
	unsigned unused = 32 - f.bits - 2;

	return (int32_t)(insn_get(w, f) << 2 << unused) >> unused;
}

static inline uint32_t insn_put_disp(struct insn_field f, int32_t d)
{
	return insn_put(f, (uint32_t)d >> 2);
}

/* mfspr's and mtspr's register number stands in RA's and RB's places
 * with its halves swapped: the low five bits in RA's. */
static inline uint32_t insn_get_spr(uint32_t w)
{
	return insn_get(w, INSN_RA) | insn_get(w, INSN_RB) << 5;
}

static inline uint32_t insn_put_spr(uint32_t spr)
{
	return insn_put(INSN_RA, spr) | insn_put(INSN_RB, spr >> 5);
}

/* The forms both the cases and the stub are made of. */
static inline uint32_t insn_d(unsigned opcd, unsigned rt, unsigned ra, uint32_t d)
{
	return insn_put(INSN_OPCD, opcd) | insn_put(INSN_RT, rt) | insn_put(INSN_RA, ra) |
	       insn_put(INSN_D, d);
}

/* X, XO (OE = 0) and XL forms; RC is an XL form's LK. */
static inline uint32_t insn_x(unsigned opcd, unsigned rt, unsigned ra, unsigned rb,
			      unsigned xo, unsigned rc)
{
	return insn_put(INSN_OPCD, opcd) | insn_put(INSN_RT, rt) | insn_put(INSN_RA, ra) |
	       insn_put(INSN_RB, rb) | insn_put(INSN_XO, xo) | insn_put(INSN_RC, rc);
}

static inline uint32_t insn_spr(unsigned opcd, unsigned rt, unsigned spr, unsigned xo)
{
	return insn_put(INSN_OPCD, opcd) | insn_put(INSN_RT, rt) | insn_put_spr(spr) |
	       insn_put(INSN_XO, xo);
}

static inline uint32_t insn_b(unsigned opcd, int32_t disp, unsigned lk)
{
	return insn_put(INSN_OPCD, opcd) | insn_put_disp(INSN_LI, disp) | insn_put(INSN_LK, lk);
}

#endif /* INSN_FIELDS_H */
