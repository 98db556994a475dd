/* SPDX-License-Identifier: ISC */
// semantics.cpp: the 32-bit PowerPC user-mode integer instructions and
// branches, as Book I of the architecture defines them.  The forms it
// calls invalid, and those left out, never reach here: the decoder
// names them (decode.cpp: unrunnable).
#include "semantics.h"

namespace prove {

namespace {

// z3 wants operands of equal width, so the one-bit carries and 16-bit halves below must give their
// size.
z3::expr bv(z3::context &c, uint64_t v, unsigned bits = 32)
{
	return c.bv_val(v, bits);
}

// The rotate mask MASK(mb, me), bits numbered from the most significant.
uint32_t rot_mask(unsigned mb, unsigned me)
{
	uint32_t m = 0;
	for (unsigned i = 0; i < 32; i++) {
		// With mb > me the mask wraps round the word: (24, 31) gives 0x000000ff, (30, 1) gives
		// 0xc0000003.
		bool on = mb <= me ? (i >= mb && i <= me) : (i >= mb || i <= me);
		if (on)
			m |= 1u << (31 - i);
	}
	return m;
}

// The bits shifted out at the top come back at the bottom: 0x80000001 by 1 is 2 | 1 = 3. The
// caller must keep n below 32.
z3::expr rotl(const z3::expr &x, const z3::expr &n)
{
	// n is below 32: a shift by 32 - 0 gives 0, as the rotation wants.
	z3::context &c = x.ctx();
	return z3::shl(x, n) | z3::lshr(x, bv(c, 32) - n);
}

// Adds in 33 bits, where even 0xffffffff + 0xffffffff + 1 fits, and reads bit 32: 0xffffffff + 1
// gives 0x100000000, a carry.
z3::expr carry_of_sum(const z3::expr &a, const z3::expr &b, const z3::expr &cin)
{
	z3::context &c = a.ctx();
	z3::expr wide = z3::zext(a, 1) + z3::zext(b, 1) +
			z3::zext(z3::ite(cin, bv(c, 1, 1), bv(c, 0, 1)), 32);
	return wide.extract(32, 32) == bv(c, 1, 1);
}

// The recording forms compare the result with zero as a signed number, even after an unsigned or
// logical operation.
void set_cr0(State &s, const z3::expr &result)
{
	compare(s, 0, result, s.r[0].ctx().bv_val(0, 32), true);
}

z3::expr cntlz(const z3::expr &x)
{
	z3::context &c = x.ctx();
	z3::expr r = bv(c, 32);
	// Each step wraps the previous one, so the test of bit 31 ends up outermost and wins.
	// 0x00010000 has bit 16 highest and gives 15; zero passes every test and keeps the 32.
	for (int i = 0; i < 32; i++) // the highest set bit decides
		r = z3::ite(x.extract(i, i) == bv(c, 1, 1), bv(c, 31 - i), r);
	return r;
}

// cr[0] is the most significant bit: concat puts its first operand on the high side, so the word
// grows downwards from it.
z3::expr cr_word(const State &s)
{
	z3::context &c = s.lr.ctx();
	z3::expr w = z3::ite(s.cr[0], bv(c, 1, 1), bv(c, 0, 1));
	for (unsigned i = 1; i < 32; i++)
		w = z3::concat(w, z3::ite(s.cr[i], bv(c, 1, 1), bv(c, 0, 1)));
	return w;
}

} // namespace

void compare(State &s, unsigned f, const z3::expr &a, const z3::expr &b,
	     bool is_signed)
{
	// The four bits of a field are LT, GT, EQ and SO. On z3 bit-vectors < and > are signed, hence
	// ult and ugt for the other case: 0xffffffff against 1 sets LT when signed, GT when not.
	s.cr[4 * f + 0] = (is_signed ? a < b : z3::ult(a, b)).simplify();
	s.cr[4 * f + 1] = (is_signed ? a > b : z3::ugt(a, b)).simplify();
	s.cr[4 * f + 2] = (a == b).simplify();
	s.cr[4 * f + 3] = s.so;
}

namespace {

// bc, bclr, bcctr and b: CTR is decremented as BO says before the
// condition is read, and LR takes the next instruction's address after
// the target register is read, so that bclrl goes where LR pointed.
Effect branch(const Insn &in, State &s, Env &env)
{
	z3::context &c = s.lr.ctx();
	// For a branch the rt and ra fields hold BO and BI.
	unsigned bo = in.rt, bi = in.ra;
	z3::expr cond = c.bool_val(true);
	z3::expr lr_before = s.lr, ctr_before = s.ctr;
	if (in.op != Op::B) {
		// BO bit 4 means leave CTR alone, 2 branch on CTR zero, 16 ignore the CR bit, 8 the value
		// that bit must have. BO = 16 decrements and branches while CTR is not zero, so CTR = 1
		// falls through; BO = 12 only asks for the CR bit to be set.
		bool dec = !(bo & 4);
		if (dec)
			s.ctr = (s.ctr - bv(c, 1)).simplify();
		z3::expr ctr_ok = !dec ? c.bool_val(true)
				       : (bo & 2) ? s.ctr == bv(c, 0)
						  : s.ctr != bv(c, 0);
		z3::expr cr_ok = (bo & 16) ? c.bool_val(true) : (bo & 8) ? s.cr[bi] : !s.cr[bi];
		cond = (ctr_ok && cr_ok).simplify();
	}
	Jump j(c);
	j.link = in.lk;
	if (in.op == Op::Bclr || in.op == Op::Bcctr) {
		j.to = Jump::To::Register;
		// The target is the register as it was on entry, with its low two bits cleared: 0x1003
		// goes to 0x1000.
		j.address = ((in.op == Op::Bclr ? lr_before : ctr_before) & bv(c, ~3u)).simplify();
	} else if (in.target.kind == Target::Kind::Outside) {
		j.to = Jump::To::Outside;
		j.symbol = in.target.symbol;
	} else {
		j.to = Jump::To::Place;
		j.place = in.target.place;
	}
	// Written whether or not the condition holds: a linking branch at 0x1000 leaves 0x1004 even
	// when it falls through.
	if (in.lk)
		s.lr = (env.address(in.at) + bv(c, 4)).simplify();
	Effect e;
	e.kind = Effect::Kind::Branch;
	e.cond = cond;
	e.jump = j;
	return e;
}

std::string run(const Insn &in, State &s, Env &env);

} // namespace

const char *semantics_assumption()
{
	return "the instructions do what the 32-bit PowerPC architecture (Book I, user mode) "
	       "says; an instruction form it calls invalid or a result it leaves undefined is "
	       "not relied on";
}

// Only a branch fills in cond and jump. For the rest run returns an empty string on success, which
// leaves the kind at Next, or the reason it could not model the instruction.
Effect execute(const Insn &in, State &s, Env &env)
{
	Effect e;
	if (in.op == Op::Unknown) {
		e.kind = Effect::Kind::Unmodelled;
		e.why = in.why;
		return e;
	}
	if (in.is_branch())
		return branch(in, s, env);
	e.why = run(in, s, env);
	if (!e.why.empty())
		e.kind = Effect::Kind::Unmodelled;
	return e;
}

namespace {

// Memory instructions are handled first, whatever their op; the switch takes the rest. Most
// results go through done, so that they are simplified before they enter the state and expressions
// do not pile up along a path.
std::string run(const Insn &in, State &s, Env &env)
{
	z3::context &c = s.lr.ctx();
	auto R = [&](unsigned i) -> z3::expr & { return s.r[i]; };
	// In these forms rA = 0 means the number zero, not the contents of r0.
	auto RA0 = [&]() { return in.ra ? s.r[in.ra] : bv(c, 0); };
	// The field comes from the environment, not from the instruction word, since a relocation may
	// change it. 0xffff becomes 0xffffffff here and 0x0000ffff in uimm.
	auto simm = [&]() { return z3::sext(env.field16(in), 16); };
	auto uimm = [&]() { return z3::zext(env.field16(in), 16); };
	// The register is written before CR0 is set, so CR0 reflects the final value. The empty string
	// returned is run's sign of success.
	auto done = [&](unsigned rd, const z3::expr &v, bool rc) {
		R(rd) = v.simplify();
		if (rc)
			set_cr0(s, R(rd));
		return std::string();
	};
	const z3::expr t1 = c.bool_val(true), f0 = c.bool_val(false);

	if (in.mem.width) {
		const MemForm &m = in.mem;
		if (m.multiple) {
			// The address is fixed before the loop, so a load that overwrites the base does not
			// move the later ones. With rt = 29, r29, r30 and r31 use ea, ea + 4 and ea + 8.
			z3::expr ea = (RA0() + simm()).simplify();
			for (unsigned r = in.rt; r < 32; r++) {
				z3::expr a = (ea + bv(c, 4 * (r - in.rt))).simplify();
				if (m.store)
					env.store(s, in, a, 4, R(r), false);
				else
					R(r) = env.load(s, in, a, 4).simplify();
			}
			return "";
		}
		z3::expr ea = (m.indexed ? RA0() + R(in.rb) : RA0() + simm()).simplify();
		if (m.store) {
			z3::expr v = R(in.rt);
			if (m.width < 4)
				v = v.extract(8 * m.width - 1, 0);
			// The last argument tells the environment that this store also moves the stack
			// pointer, which is so only for an update form with rA = r1.
			env.store(s, in, ea, m.width, v.simplify(), m.update && in.ra == 1);
		} else {
			z3::expr v = env.load(s, in, ea, m.width);
			// A halfword 0x8000 loads as 0xffff8000 when the form is signed and as 0x00008000
			// otherwise.
			if (m.width < 4)
				v = m.sign ? z3::sext(v, 32 - 8 * m.width)
					   : z3::zext(v, 32 - 8 * m.width);
			R(in.rt) = v.simplify();
		}
		// Must follow the access: stwu r1,-16(r1) stores the old r1 at the new address, and only
		// then does r1 change.
		if (m.update)
			R(in.ra) = ea;
		return "";
	}

	switch (in.op) {
	case Op::Addi:
		return done(in.rt, RA0() + simm(), false);
	case Op::Addis:
		// The field lands in the high half: 1 adds 0x00010000.
		return done(in.rt, RA0() + z3::concat(env.field16(in), bv(c, 0, 16)), false);
	case Op::Addic:
	case Op::AddicRc: {
		z3::expr a = R(in.ra), b = simm();
		s.ca = carry_of_sum(a, b, f0).simplify();
		return done(in.rt, a + b, in.op == Op::AddicRc);
	}
	case Op::Subfic: {
		// immediate - rA is computed as ~rA + immediate + 1, so CA means that no borrow was
		// needed: 5 - 3 gives 2 with CA set, 3 - 5 gives -2 with CA clear.
		z3::expr a = ~R(in.ra), b = simm();
		s.ca = carry_of_sum(a, b, t1).simplify();
		return done(in.rt, a + b + bv(c, 1), false);
	}
	case Op::Mulli:
		return done(in.rt, R(in.ra) * simm(), false);
	case Op::Cmpi:
	case Op::Cmpli:
	case Op::Cmp:
	case Op::Cmpl: {
		bool sgn = in.op == Op::Cmpi || in.op == Op::Cmp;
		// Extension and comparison go together: cmpi extends the sign and compares signed, cmpli
		// extends with zeros and compares unsigned.
		z3::expr b = in.op == Op::Cmpi ? simm()
			     : in.op == Op::Cmpli ? uimm()
						  : R(in.rb);
		compare(s, in.crfd, R(in.ra), b, sgn);
		return "";
	}
	case Op::Ori:
		// The logical, rotate and shift forms read rt and write ra, the reverse of the arithmetic
		// ones.
		return done(in.ra, R(in.rt) | uimm(), false);
	case Op::Oris:
		return done(in.ra, R(in.rt) | z3::concat(env.field16(in), bv(c, 0, 16)), false);
	case Op::Xori:
		return done(in.ra, R(in.rt) ^ uimm(), false);
	case Op::Xoris:
		return done(in.ra, R(in.rt) ^ z3::concat(env.field16(in), bv(c, 0, 16)), false);
	case Op::AndiRc:
		return done(in.ra, R(in.rt) & uimm(), true);
	case Op::AndisRc:
		return done(in.ra, R(in.rt) & z3::concat(env.field16(in), bv(c, 0, 16)), true);

	case Op::Rlwinm:
	case Op::Rlwnm:
	case Op::Rlwimi: {
		// Only rlwnm takes its count from a register, of which the low five bits matter; for the
		// others rb is the count itself.
		z3::expr n = in.op == Op::Rlwnm ? (R(in.rb) & bv(c, 31)) : bv(c, in.rb);
		z3::expr rot = in.op == Op::Rlwnm ? rotl(R(in.rt), n)
						  : (in.rb ? rotl(R(in.rt), n) : R(in.rt));
		uint32_t m = rot_mask(in.mb, in.me);
		z3::expr v = rot & bv(c, m);
		// The insert form keeps the old rA wherever the mask is clear, so rA is an input here as
		// well as the result.
		if (in.op == Op::Rlwimi)
			v = v | (R(in.ra) & bv(c, ~m));
		return done(in.ra, v, in.rc);
	}

	case Op::Add: case Op::Addc: case Op::Adde: case Op::Addme:
	case Op::Addze: case Op::Subf: case Op::Subfc: case Op::Subfe:
	case Op::Subfme: case Op::Subfze: case Op::Neg: {
		z3::expr a = R(in.ra), b = R(in.rb);
		// These three leave CA alone and must return before the carry code below.
		switch (in.op) {
		case Op::Add: return done(in.rt, a + b, in.rc);
		case Op::Subf: return done(in.rt, b - a, in.rc);
		case Op::Neg: return done(in.rt, -a, in.rc);
		default: break;
		}
		// The carrying forms: rA (or its complement) + rB (or a
		// constant) + a carry in.
		z3::expr x = a, y = b, cin = f0;
		// Subtraction adds the complement, so with CA = 0 subfe gives rB - rA - 1, the borrow
		// passed on from a lower word. The 0xffffffff of addme and subfme is -1.
		switch (in.op) {
		case Op::Addc: break;
		case Op::Adde: cin = s.ca; break;
		case Op::Addme: y = bv(c, 0xffffffffu); cin = s.ca; break;
		case Op::Addze: y = bv(c, 0); cin = s.ca; break;
		case Op::Subfc: x = ~a; cin = t1; break;
		case Op::Subfe: x = ~a; cin = s.ca; break;
		case Op::Subfme: x = ~a; y = bv(c, 0xffffffffu); cin = s.ca; break;
		case Op::Subfze: x = ~a; y = bv(c, 0); cin = s.ca; break;
		default: break;
		}
		z3::expr sum = x + y + z3::zext(z3::ite(cin, bv(c, 1, 1), bv(c, 0, 1)), 31);
		s.ca = carry_of_sum(x, y, cin).simplify();
		return done(in.rt, sum, in.rc);
	}
	case Op::Mullw:
		return done(in.rt, R(in.ra) * R(in.rb), in.rc);
	case Op::Mulhw:
	case Op::Mulhwu: {
		bool sg = in.op == Op::Mulhw;
		// Widened to 64 bits so that the high word survives. For 0xffffffff times itself it is 0
		// when signed (-1 * -1 = 1) and 0xfffffffe when not.
		z3::expr a = sg ? z3::sext(R(in.ra), 32) : z3::zext(R(in.ra), 32);
		z3::expr b = sg ? z3::sext(R(in.rb), 32) : z3::zext(R(in.rb), 32);
		// The architecture leaves the Rc = 1 CR0 LT/GT/EQ of these
		// undefined in 64-bit mode only; in 32-bit mode they compare.
		return done(in.rt, (a * b).extract(63, 32), in.rc);
	}
	case Op::Divw:
	case Op::Divwu: {
		z3::expr a = R(in.ra), b = R(in.rb);
		bool sg = in.op == Op::Divw;
		// z3 gives even these divisions a definite value, which a proof could then lean on. The
		// fresh value in its place is tied to nothing.
		z3::expr undefined = b == bv(c, 0);
		if (sg)
			undefined = undefined || (a == bv(c, 0x80000000u) && b == bv(c, 0xffffffffu));
		z3::expr q = sg ? a / b : z3::udiv(a, b);
		z3::expr v = z3::ite(undefined, env.fresh("undefined quotient", 32), q);
		return done(in.rt, v, false);
	}

	case Op::And: return done(in.ra, R(in.rt) & R(in.rb), in.rc);
	case Op::Andc: return done(in.ra, R(in.rt) & ~R(in.rb), in.rc);
	case Op::Or: return done(in.ra, R(in.rt) | R(in.rb), in.rc);
	case Op::Orc: return done(in.ra, R(in.rt) | ~R(in.rb), in.rc);
	case Op::Xor: return done(in.ra, R(in.rt) ^ R(in.rb), in.rc);
	case Op::Nand: return done(in.ra, ~(R(in.rt) & R(in.rb)), in.rc);
	case Op::Nor: return done(in.ra, ~(R(in.rt) | R(in.rb)), in.rc);
	case Op::Eqv: return done(in.ra, ~(R(in.rt) ^ R(in.rb)), in.rc);
	case Op::Extsb: return done(in.ra, z3::sext(R(in.rt).extract(7, 0), 24), in.rc);
	case Op::Extsh: return done(in.ra, z3::sext(R(in.rt).extract(15, 0), 16), in.rc);
	case Op::Cntlzw: return done(in.ra, cntlz(R(in.rt)), in.rc);
	case Op::Slw:
	case Op::Srw: {
		// Six bits of the count are used: 32 to 63 clear the word, while 64 wraps to 0 and shifts
		// nothing.
		z3::expr n = R(in.rb) & bv(c, 63);
		z3::expr big = z3::uge(n, bv(c, 32));
		z3::expr v = in.op == Op::Slw ? z3::shl(R(in.rt), n) : z3::lshr(R(in.rt), n);
		return done(in.ra, z3::ite(big, bv(c, 0), v), in.rc);
	}
	case Op::Sraw:
	case Op::Srawi: {
		z3::expr x = R(in.rt);
		z3::expr n = in.op == Op::Srawi ? bv(c, in.rb) : (R(in.rb) & bv(c, 63));
		z3::expr big = z3::uge(n, bv(c, 32));
		// Counts past 31 fill the word with the sign bit, giving 0 or -1.
		z3::expr v = z3::ite(big, z3::ashr(x, bv(c, 31)), z3::ashr(x, n));
		z3::expr lost = z3::ite(big, bv(c, 0xffffffffu), z3::shl(bv(c, 1), n) - bv(c, 1));
		// CA is set only when a negative value loses one bits. -5 by 1 gives -3 with CA set, and
		// adding the carry gives -2, the quotient rounded toward zero; -4 by 1 loses nothing and
		// leaves CA clear.
		s.ca = (x < bv(c, 0) && (x & lost) != bv(c, 0)).simplify();
		return done(in.ra, v, in.rc);
	}
	case Op::Isel: {
		z3::expr a = RA0();
		return done(in.rt, z3::ite(s.cr[in.bc], a, R(in.rb)), false);
	}

	case Op::Mfspr: // LR (8) or CTR (9), as the decoder allows
		return done(in.rt, in.spr == 8 ? s.lr : s.ctr, false);
	case Op::Mtspr:
		(in.spr == 8 ? s.lr : s.ctr) = R(in.rt);
		return "";
	case Op::Mfcr:
		return done(in.rt, cr_word(s), false);
	case Op::Mtcrf:
		for (unsigned f = 0; f < 8; f++)
			if (in.crm >> (7 - f) & 1)
				for (unsigned b = 0; b < 4; b++) {
					unsigned bit = 4 * f + b;
					// CR bit n is bit 31 - n in z3's numbering, and the top bit of crm selects
					// field 0: crm = 0x80 copies register bits 31 to 28 into cr[0] to cr[3].
					s.cr[bit] = (R(in.rt).extract(31 - bit, 31 - bit) ==
						     bv(c, 1, 1)).simplify();
				}
		return "";
	case Op::Mcrf: {
		std::vector<z3::expr> old = s.cr;
		for (unsigned b = 0; b < 4; b++)
			s.cr[4 * in.crfd + b] = old[4 * in.crfs + b];
		return "";
	}
	case Op::Crand: case Op::Crandc: case Op::Creqv: case Op::Crnand:
	case Op::Crnor: case Op::Cror: case Op::Crorc: case Op::Crxor: {
		z3::expr a = s.cr[in.ra], b = s.cr[in.rb];
		z3::expr v = a;
		// On Booleans == and != are equivalence and exclusive or, so creqv of a bit with itself
		// sets it and crxor clears it.
		switch (in.op) {
		case Op::Crand: v = a && b; break;
		case Op::Crandc: v = a && !b; break;
		case Op::Creqv: v = a == b; break;
		case Op::Crnand: v = !(a && b); break;
		case Op::Crnor: v = !(a || b); break;
		case Op::Cror: v = a || b; break;
		case Op::Crorc: v = a || !b; break;
		case Op::Crxor: v = a != b; break;
		default: break;
		}
		s.cr[in.rt] = v.simplify();
		return "";
	}
	default:
		// Reached before this function has changed any state; execute reports it as Unmodelled.
		return "instruction not modelled";
	}
}

} // namespace

} // namespace prove
