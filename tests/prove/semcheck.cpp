/* SPDX-License-Identifier: ISC */
// semcheck: checks the prover's semantics against the machine.
//
//   semcheck cases           the cases, one line each, for the harness
//   semcheck check RESULTS   compares RESULTS (the harness's output for
//                            the cases, run under qemu-ppc) with what the
//                            semantics say each instruction does
//
// Every instruction the decoder accepts has cases, in each operand form
// it accepts: register and immediate forms, Rc = 0 and 1; loads and
// stores of every width, D-form and X-form, with rA = 0 and not, with
// update, rA = rD where that is valid, lmw and stmw; b, bc, bclr and
// bcctr with every class of BO, LK = 0 and 1, far displacements either
// way, LR and CTR targets with their low bits set; mfspr and mtspr of LR
// and CTR.  Operands are values chosen to reach the edges (0, 1, -1, the
// sign bit, shift counts past 31) or random; CR and XER bits random; the
// addresses fall in a 64-byte window of random bytes.  What is compared
// is all of it: r0, r3-r12, r14-r31, CR, XER's SO, OV and CA, LR, CTR,
// where the instruction went on to, and the window.  The cases are the
// same on every run (a fixed seed).  A mnemonic the decoder models with
// no cases here fails the check.
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "decode.h"
#include "insn_fields.h"
#include "semantics.h"
#include "state.h"

using namespace prove;

namespace {

// As harness.c lays it out.
constexpr uint32_t kAt = 0x62000000;		// the word under test
constexpr uint32_t kCode = 0x60000000, kCodeSize = 0x04000000;
constexpr uint32_t kStubBefore = 0x200, kStubAfter = 0x200;
constexpr uint32_t kWindow = 0xffff8800;	// 64 bytes of memory
const std::vector<unsigned> kRegs = {0,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 14, 15, 16, 17,
				     18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};

struct Case {
	std::string name;
	uint32_t word = 0, pad = 0;
	std::map<unsigned, uint32_t> r;
	uint32_t cr = 0, xer = 0, lr = 0, ctr = 0;
	std::vector<uint8_t> mem = std::vector<uint8_t>(64);
};

uint32_t D(unsigned op, unsigned rt, unsigned ra, uint32_t imm)
{
	return insn_d(op, rt, ra, imm);
}

uint32_t X(unsigned rt, unsigned ra, unsigned rb, unsigned xo, bool rc)
{
	return insn_x(31, rt, ra, rb, xo, rc);
}

uint32_t M(unsigned op, unsigned rs, unsigned ra, unsigned sh, unsigned mb, unsigned me, bool rc)
{
	return insn_d(op, rs, ra, 0) | insn_put(INSN_RB, sh) | insn_put(INSN_MB, mb) |
	       insn_put(INSN_ME, me) | insn_put(INSN_RC, rc);
}

uint32_t XL(unsigned bt, unsigned ba, unsigned bb, unsigned xo, bool lk = false)
{
	return insn_x(19, bt, ba, bb, xo, lk);
}

uint32_t SPR(unsigned rt, unsigned spr, unsigned xo)
{
	return insn_spr(31, rt, spr, xo);
}

class Gen {
public:
	std::mt19937 rng{20261224};
	uint32_t r32() { return uint32_t(rng()); }
	unsigned pick(unsigned n) { return unsigned(rng() % n); }
	bool coin() { return pick(2); }
	uint32_t value()
	{
		static const uint32_t edges[] = {0, 1, 2, 0xffffffffu, 0x80000000u,
						 0x7fffffffu, 0xffff, 0x8000, 31, 32};
		switch (pick(4)) {
		case 0: return edges[pick(10)];
		case 1: return uint32_t(pick(70)); // shift counts past 31 too
		default: return r32();
		}
	}
	// A register of the harness's, other than those in AVOID.
	unsigned reg(std::set<unsigned> avoid = {})
	{
		for (;;) {
			unsigned r = kRegs[pick(unsigned(kRegs.size()))];
			if (r && !avoid.count(r))
				return r;
		}
	}
	// A case with every register, CR, XER, LR, CTR and the window random.
	Case fresh(const std::string &name)
	{
		Case c;
		c.name = name;
		for (unsigned r : kRegs)
			c.r[r] = value();
		c.cr = r32();
		c.xer = r32() & 0xe0000000u;
		c.lr = r32();
		c.ctr = value();
		for (auto &b : c.mem)
			b = uint8_t(r32());
		return c;
	}
	// A displacement for a branch from kAt, as a multiple of 4 below
	// LIMIT either way, that lands in the code region off the stub.
	int32_t displacement(int32_t limit)
	{
		for (;;) {
			int32_t d = int32_t(r32() % uint32_t(2 * limit)) - limit;
			d &= ~3;
			if (pick(8) == 0)
				d = pick(2) ? limit - 4 : -limit; // the field's ends
			uint32_t to = kAt + uint32_t(d);
			if ((to < kAt - kStubBefore || to >= kAt + kStubAfter) && to >= kCode &&
			    to < kCode + kCodeSize)
				return d;
		}
	}
};

struct Template {
	std::string name;
	std::function<void(Case &, unsigned form)> make;
	unsigned forms = 1;	// each case takes the next form, round
};

// Loads and stores: the address in the window, through each form.
struct MemOp {
	const char *name;
	unsigned op;		// primary opcode, or 31
	unsigned xo;		// the X-form's, 0 for a D-form
	unsigned width;
	bool update, store, multiple;
};

std::vector<Template> templates(Gen &g)
{
	auto rc = [&] { return g.coin(); };
	std::vector<Template> t;
	auto reg = [&](const char *name, std::function<uint32_t()> word) {
		t.push_back({name, [word](Case &c, unsigned) { c.word = word(); }});
	};
	// Register forms, operands in r5-r8.
	reg("addi", [&] { return D(14, 8, g.coin() ? 5 : 0, g.r32()); });
	reg("addis", [&] { return D(15, 8, g.coin() ? 5 : 0, g.r32()); });
	reg("addic", [&] { return D(12, 8, 5, g.r32()); });
	reg("addic.", [&] { return D(13, 8, 5, g.r32()); });
	reg("subfic", [&] { return D(8, 8, 5, g.r32()); });
	reg("mulli", [&] { return D(7, 8, 5, g.r32()); });
	reg("cmpi", [&] { return D(11, g.pick(8) << 2, 5, g.coin() ? g.r32() : g.value()); });
	reg("cmpli", [&] { return D(10, g.pick(8) << 2, 5, g.coin() ? g.r32() : g.value()); });
	reg("cmp", [&] { return X(g.pick(8) << 2, 5, 6, 0, false); });
	reg("cmpl", [&] { return X(g.pick(8) << 2, 5, 6, 32, false); });
	reg("ori", [&] { return D(24, 7, 8, g.r32()); });
	reg("oris", [&] { return D(25, 7, 8, g.r32()); });
	reg("xori", [&] { return D(26, 7, 8, g.r32()); });
	reg("xoris", [&] { return D(27, 7, 8, g.r32()); });
	reg("andi.", [&] { return D(28, 7, 8, g.r32()); });
	reg("andis.", [&] { return D(29, 7, 8, g.r32()); });
	reg("rlwinm", [&] { return M(21, 7, 8, g.pick(32), g.pick(32), g.pick(32), rc()); });
	reg("rlwnm", [&] { return M(23, 7, 8, 6, g.pick(32), g.pick(32), rc()); });
	reg("rlwimi", [&] { return M(20, 7, 8, g.pick(32), g.pick(32), g.pick(32), rc()); });
	reg("add", [&] { return X(8, 5, 6, 266, rc()); });
	reg("addc", [&] { return X(8, 5, 6, 10, rc()); });
	reg("adde", [&] { return X(8, 5, 6, 138, rc()); });
	reg("addme", [&] { return X(8, 5, 0, 234, rc()); });
	reg("addze", [&] { return X(8, 5, 0, 202, rc()); });
	reg("subf", [&] { return X(8, 5, 6, 40, rc()); });
	reg("subfc", [&] { return X(8, 5, 6, 8, rc()); });
	reg("subfe", [&] { return X(8, 5, 6, 136, rc()); });
	reg("subfme", [&] { return X(8, 5, 0, 232, rc()); });
	reg("subfze", [&] { return X(8, 5, 0, 200, rc()); });
	reg("neg", [&] { return X(8, 5, 0, 104, rc()); });
	reg("mullw", [&] { return X(8, 5, 6, 235, rc()); });
	reg("mulhw", [&] { return X(8, 5, 6, 75, rc()); });
	reg("mulhwu", [&] { return X(8, 5, 6, 11, rc()); });
	for (auto dv : {std::make_pair("divw", 491u), std::make_pair("divwu", 459u)})
		t.push_back({dv.first, [&g, dv](Case &c, unsigned) {
				     c.word = X(8, 5, 6, dv.second, false);
				     // A quotient the architecture leaves undefined
				     // is not compared: the model makes it fresh.
				     while (c.r[6] == 0 || (c.r[5] == 0x80000000u && c.r[6] == 0xffffffffu))
					     c.r[6] = g.value();
			     }});
	reg("and", [&] { return X(7, 8, 6, 28, rc()); });
	reg("andc", [&] { return X(7, 8, 6, 60, rc()); });
	reg("or", [&] { return X(7, 8, 6, 444, rc()); });
	reg("orc", [&] { return X(7, 8, 6, 412, rc()); });
	reg("xor", [&] { return X(7, 8, 6, 316, rc()); });
	reg("nand", [&] { return X(7, 8, 6, 476, rc()); });
	reg("nor", [&] { return X(7, 8, 6, 124, rc()); });
	reg("eqv", [&] { return X(7, 8, 6, 284, rc()); });
	reg("extsb", [&] { return X(7, 8, 0, 954, rc()); });
	reg("extsh", [&] { return X(7, 8, 0, 922, rc()); });
	reg("cntlzw", [&] { return X(7, 8, 0, 26, rc()); });
	reg("slw", [&] { return X(7, 8, 6, 24, rc()); });
	reg("srw", [&] { return X(7, 8, 6, 536, rc()); });
	reg("sraw", [&] { return X(7, 8, 6, 792, rc()); });
	reg("srawi", [&] { return X(7, 8, g.pick(32), 824, rc()); });
	reg("isel", [&] {
		return insn_put(INSN_OPCD, 31) | insn_put(INSN_RT, 8) |
		       insn_put(INSN_RA, g.coin() ? 5 : 0) | insn_put(INSN_RB, 6) |
		       insn_put(INSN_BC, g.pick(32)) | insn_put(INSN_XO5, 15);
	});
	reg("mfcr", [&] { return X(8, 0, 0, 19, false); });
	reg("mtcrf", [&] { return X(7, 0, 0, 144, false) | insn_put(INSN_FXM, g.pick(256)); });
	reg("mcrf", [&] {
		return XL(0, 0, 0, 0) | insn_put(INSN_CRFD, g.pick(8)) |
		       insn_put(INSN_CRFS, g.pick(8));
	});
	reg("crand", [&] { return XL(g.pick(32), g.pick(32), g.pick(32), 257); });
	reg("crandc", [&] { return XL(g.pick(32), g.pick(32), g.pick(32), 129); });
	reg("creqv", [&] { return XL(g.pick(32), g.pick(32), g.pick(32), 289); });
	reg("crnand", [&] { return XL(g.pick(32), g.pick(32), g.pick(32), 225); });
	reg("crnor", [&] { return XL(g.pick(32), g.pick(32), g.pick(32), 33); });
	reg("cror", [&] { return XL(g.pick(32), g.pick(32), g.pick(32), 449); });
	reg("crorc", [&] { return XL(g.pick(32), g.pick(32), g.pick(32), 417); });
	reg("crxor", [&] { return XL(g.pick(32), g.pick(32), g.pick(32), 193); });

	// mfspr and mtspr of LR (8) and CTR (9), any register.
	t.push_back({"mfspr", [&g](Case &c, unsigned form) { c.word = SPR(g.reg(), form ? 9 : 8, 339); }, 2});
	t.push_back({"mtspr", [&g](Case &c, unsigned form) { c.word = SPR(g.reg(), form ? 9 : 8, 467); }, 2});

	// Loads and stores.  Forms: 0 D-form rA != 0, 1 D-form rA = 0 (not
	// with update), 2 rA = rD (loads without update; stores with), and
	// X-forms alike.
	static const MemOp ops[] = {
		{"lbz", 34, 0, 1, false, false, false},   {"lbzu", 35, 0, 1, true, false, false},
		{"lbzx", 31, 87, 1, false, false, false}, {"lbzux", 31, 119, 1, true, false, false},
		{"lhz", 40, 0, 2, false, false, false},   {"lhzu", 41, 0, 2, true, false, false},
		{"lhzx", 31, 279, 2, false, false, false}, {"lhzux", 31, 311, 2, true, false, false},
		{"lha", 42, 0, 2, false, false, false},   {"lhau", 43, 0, 2, true, false, false},
		{"lhax", 31, 343, 2, false, false, false}, {"lhaux", 31, 375, 2, true, false, false},
		{"lwz", 32, 0, 4, false, false, false},   {"lwzu", 33, 0, 4, true, false, false},
		{"lwzx", 31, 23, 4, false, false, false}, {"lwzux", 31, 55, 4, true, false, false},
		{"stb", 38, 0, 1, false, true, false},    {"stbu", 39, 0, 1, true, true, false},
		{"stbx", 31, 215, 1, false, true, false}, {"stbux", 31, 247, 1, true, true, false},
		{"sth", 44, 0, 2, false, true, false},    {"sthu", 45, 0, 2, true, true, false},
		{"sthx", 31, 407, 2, false, true, false}, {"sthux", 31, 439, 2, true, true, false},
		{"stw", 36, 0, 4, false, true, false},    {"stwu", 37, 0, 4, true, true, false},
		{"stwx", 31, 151, 4, false, true, false}, {"stwux", 31, 183, 4, true, true, false},
		{"lmw", 46, 0, 4, false, false, true},    {"stmw", 47, 0, 4, false, true, true},
	};
	for (const MemOp &m : ops)
		t.push_back({m.name, [&g, m](Case &c, unsigned form) {
				     unsigned rt, ra;
				     uint32_t span = m.multiple ? 0 : m.width;
				     if (m.multiple) {
					     rt = 26 + g.pick(6);
					     span = 4 * (32 - rt);
				     } else
					     rt = g.reg();
				     bool zero = form == 1 && !m.update;
				     bool same = form == 2 && (m.store || !m.update) && !m.multiple;
				     if (zero)
					     ra = 0;
				     else if (same)
					     ra = rt;
				     else if (m.multiple && !m.store)
					     ra = g.reg([&] {
						     std::set<unsigned> in;
						     for (unsigned r = rt; r < 32; r++)
							     in.insert(r);
						     return in;
					     }());
				     else
					     ra = g.reg(m.update && !m.store ? std::set<unsigned>{rt}
									     : std::set<unsigned>{});
				     uint32_t at = kWindow + g.pick(64 - span + 1);
				     if (m.multiple)
					     at &= ~3u; // lmw and stmw want a word-aligned address
				     if (!m.xo) {
					     // base + d = at.
					     int32_t d = zero ? int32_t(int16_t(at & 0xffff))
							      : int32_t(int16_t(g.r32()));
					     if (!zero)
						     c.r[ra] = at - uint32_t(d);
					     c.word = D(m.op, rt, ra, uint32_t(d));
				     } else {
					     unsigned rb = g.reg(same ? std::set<unsigned>{ra}
								      : std::set<unsigned>{ra});
					     if (zero)
						     c.r[rb] = at;
					     else {
						     c.r[rb] = g.r32();
						     c.r[ra] = at - c.r[rb];
					     }
					     c.word = X(rt, ra, rb, m.xo, false);
				     }
			     },
			     3});

	// Branches.  BO by class (bits: 16 ignore the CR bit, 8 the value it
	// must have, 4 do not decrement CTR, 2 branch when CTR is 0; the
	// rest hints), each with LK 0 and 1.
	static const unsigned bos[] = {0,  1,  2,  3,  8,  9,  10, 11, 4,  5,  6, 7, 12,
				       13, 14, 15, 16, 17, 18, 19, 24, 25, 26, 27, 20};
	static const unsigned nodec[] = {4, 5, 6, 7, 12, 13, 14, 15, 20};
	t.push_back({"b", [&g](Case &c, unsigned form) {
			     int32_t d = g.displacement(1 << 25);
			     c.word = insn_b(18, d, form & 1);
			     c.pad = kAt + uint32_t(d);
		     },
		     2});
	t.push_back({"bc", [&g](Case &c, unsigned form) {
			     int32_t d = g.displacement(1 << 15);
			     unsigned bo = bos[(form / 2) % (sizeof bos / sizeof bos[0])];
			     c.word = insn_d(16, bo, g.pick(32), 0) | insn_put_disp(INSN_BD, d) |
				      insn_put(INSN_LK, form & 1);
			     c.pad = kAt + uint32_t(d);
			     if (g.coin())
				     c.ctr = g.pick(3);
		     },
		     2 * (sizeof bos / sizeof bos[0])});
	t.push_back({"bclr", [&g](Case &c, unsigned form) {
			     unsigned bo = bos[(form / 2) % (sizeof bos / sizeof bos[0])];
			     c.word = XL(bo, g.pick(32), 0, 16, form & 1);
			     c.pad = kAt + uint32_t(g.displacement(1 << 25));
			     c.lr = c.pad | g.pick(4);
			     if (g.coin())
				     c.ctr = g.pick(3);
		     },
		     2 * (sizeof bos / sizeof bos[0])});
	t.push_back({"bcctr", [&g](Case &c, unsigned form) {
			     unsigned bo = nodec[(form / 2) % (sizeof nodec / sizeof nodec[0])];
			     c.word = XL(bo, g.pick(32), 0, 528, form & 1);
			     c.pad = kAt + uint32_t(g.displacement(1 << 25));
			     c.ctr = c.pad | g.pick(4);
		     },
		     2 * (sizeof nodec / sizeof nodec[0])});
	return t;
}

// Enough cases of each that every form comes round more than once.
constexpr unsigned kCases = 60;

std::vector<Case> cases()
{
	Gen g;
	std::vector<Case> out;
	for (const Template &tp : templates(g)) {
		unsigned n = std::max(kCases, 2 * tp.forms);
		for (unsigned i = 0; i < n; i++) {
			Case c = g.fresh(tp.name);
			tp.make(c, i % tp.forms);
			out.push_back(c);
		}
	}
	return out;
}

std::string line_of(const Case &k)
{
	std::ostringstream o;
	char buf[32];
	std::snprintf(buf, sizeof buf, "%08x %08x", k.word, k.pad);
	o << buf;
	for (unsigned r : kRegs) {
		std::snprintf(buf, sizeof buf, " %08x", k.r.at(r));
		o << buf;
	}
	for (uint32_t v : {k.cr, k.xer, k.lr, k.ctr}) {
		std::snprintf(buf, sizeof buf, " %08x", v);
		o << buf;
	}
	o << ' ';
	for (uint8_t b : k.mem) {
		std::snprintf(buf, sizeof buf, "%02x", b);
		o << buf;
	}
	return o.str();
}

// Memory as the window holds it; anything outside it is a case that
// went wrong.
struct Window : Env {
	Window(z3::context &c, std::vector<uint8_t> &mem) : c(c), mem(mem) {}
	z3::context &c;
	std::vector<uint8_t> &mem;
	uint32_t offset(const z3::expr &ea, unsigned w)
	{
		uint64_t v;
		if (!ea.simplify().is_numeral_u64(v) || v - kWindow > 64 - w)
			throw std::runtime_error("an access outside the window");
		return uint32_t(v - kWindow);
	}
	z3::expr field16(const Insn &in) override { return c.bv_val(in.d, 16); }
	z3::expr load(State &, const Insn &, const z3::expr &ea, unsigned w) override
	{
		uint32_t o = offset(ea, w);
		uint64_t v = 0;
		for (unsigned i = 0; i < w; i++)
			v = v << 8 | mem[o + i];
		return c.bv_val(v, 8 * w);
	}
	void store(State &, const Insn &, const z3::expr &ea, unsigned w, const z3::expr &v,
		   bool) override
	{
		uint32_t o = offset(ea, w);
		uint64_t x;
		if (!v.simplify().is_numeral_u64(x))
			throw std::runtime_error("a stored value that is not a number");
		for (unsigned i = 0; i < w; i++)
			mem[o + i] = uint8_t(x >> (8 * (w - 1 - i)));
	}
	z3::expr fresh(const std::string &what, unsigned bits) override
	{
		return c.bv_const(what.c_str(), bits);
	}
	// The word stands at kAt, as offset 0 of its section.
	z3::expr address(const Loc &l) override { return c.bv_val(kAt + l.off, 32); }
};

bool number(z3::expr e, uint32_t &v)
{
	e = e.simplify();
	uint64_t u;
	if (e.is_bool()) {
		if (!e.is_true() && !e.is_false())
			return false;
		v = e.is_true();
		return true;
	}
	if (!e.is_numeral() || !e.is_numeral_u64(u))
		return false;
	v = uint32_t(u);
	return true;
}

// What the semantics say, in the harness's output form, or why they say
// nothing.
std::string model(const Case &k, const Decoder &dec, std::string &text)
{
	Object obj;
	obj.sections.resize(2);
	Section &s = obj.sections[1];
	s.name = ".text";
	s.flags = SHF_ALLOC | SHF_EXECINSTR;
	s.size = 4;
	s.bytes = {uint8_t(k.word >> 24), uint8_t(k.word >> 16), uint8_t(k.word >> 8),
		   uint8_t(k.word)};
	Insn in = dec.decode(obj, {1, 0});
	text = in.text;
	if (in.op == Op::Unknown)
		return "not decoded: " + in.why;
	// A case counts for the instruction of its group only when its word
	// is that instruction.
	if (k.name != in.name)
		return std::string("not the instruction of its group: decoded as ") + in.name;

	z3::context c;
	State st(c);
	for (unsigned i = 0; i < 32; i++)
		st.r.push_back(c.bv_val(k.r.count(i) ? k.r.at(i) : 0, 32));
	for (unsigned i = 0; i < 32; i++)
		st.cr.push_back(c.bool_val(k.cr >> (31 - i) & 1));
	st.lr = c.bv_val(k.lr, 32);
	st.ctr = c.bv_val(k.ctr, 32);
	st.so = c.bool_val(k.xer >> 31 & 1);
	st.ov = c.bool_val(k.xer >> 30 & 1);
	st.ca = c.bool_val(k.xer >> 29 & 1);
	std::vector<uint8_t> mem = k.mem;
	Window env(c, mem);
	uint32_t where = kAt + 4;
	try {
		Effect e = execute(in, st, env);
		if (e.kind == Effect::Kind::Unmodelled)
			return "not run: " + e.why;
		if (e.kind == Effect::Kind::Branch) {
			uint32_t taken, to = 0;
			if (!number(*e.cond, taken))
				return "a branch condition that is not a number";
			if (e.jump->to == Jump::To::Place)
				to = kAt + e.jump->place.off;
			else if (e.jump->to != Jump::To::Register || !number(e.jump->address, to))
				return "a branch target that is not a number";
			if (taken)
				where = to;
		}
	} catch (const std::exception &x) {
		return std::string("not run: ") + x.what();
	}
	std::ostringstream o;
	char buf[32];
	for (unsigned r : kRegs) {
		uint32_t v;
		if (!number(st.r[r], v))
			return "r" + std::to_string(r) + " not a number";
		std::snprintf(buf, sizeof buf, "%08x ", v);
		o << buf;
	}
	uint32_t cr = 0, so, ov, ca, lr, ctr;
	for (unsigned i = 0; i < 32; i++) {
		uint32_t b;
		if (!number(st.cr[i], b))
			return "CR bit " + std::to_string(i) + " not a number";
		cr |= b << (31 - i);
	}
	if (!number(st.so, so) || !number(st.ov, ov) || !number(st.ca, ca) || !number(st.lr, lr) ||
	    !number(st.ctr, ctr))
		return "XER, LR or CTR not a number";
	std::snprintf(buf, sizeof buf, "%08x ", cr);
	o << buf;
	std::snprintf(buf, sizeof buf, "%08x ", so << 31 | ov << 30 | ca << 29);
	o << buf;
	for (uint32_t v : {lr, ctr, where}) {
		std::snprintf(buf, sizeof buf, "%08x ", v);
		o << buf;
	}
	for (uint8_t b : mem) {
		std::snprintf(buf, sizeof buf, "%02x", b);
		o << buf;
	}
	return o.str();
}

// The machine's line, with XER cut to SO, OV and CA, which are modelled.
std::string machine_of(const std::string &line)
{
	std::istringstream in(line);
	std::vector<std::string> w;
	for (std::string x; in >> x;)
		w.push_back(x);
	if (w.size() != kRegs.size() + 6)
		return "";
	unsigned xer = unsigned(std::stoul(w[kRegs.size() + 1], nullptr, 16)) & 0xe0000000u;
	char buf[32];
	std::snprintf(buf, sizeof buf, "%08x", xer);
	w[kRegs.size() + 1] = buf;
	std::string s;
	for (auto &x : w)
		s += (s.empty() ? "" : " ") + x;
	return s;
}

// "r5 00000001 -> 00000002, ..." for the fields where two lines differ.
std::string difference(const std::string &a, const std::string &b)
{
	std::istringstream x(a), y(b);
	std::vector<std::string> names;
	for (unsigned r : kRegs)
		names.push_back("r" + std::to_string(r));
	for (const char *n : {"cr", "xer", "lr", "ctr", "went to", "memory"})
		names.push_back(n);
	std::string out;
	std::string u, v;
	for (size_t i = 0; x >> u && y >> v; i++)
		if (u != v)
			out += (out.empty() ? "" : ", ") + names[i] + " " + u + " / " + v;
	return out;
}

} // namespace

int main(int argc, char **argv)
{
	std::string mode = argc > 1 ? argv[1] : "";
	if (mode == "cases") {
		for (const Case &k : cases())
			std::printf("%s\n", line_of(k).c_str());
		return 0;
	}
	if (mode != "check" || argc != 3) {
		std::cerr << "usage: semcheck cases | semcheck check RESULTS\n";
		return 2;
	}
	std::ifstream in(argv[2]);
	Decoder dec;
	std::vector<Case> all = cases();
	unsigned passed = 0, failed = 0;
	std::set<std::string> names;
	std::cout << "KTAP version 1\n";
	for (size_t i = 0; i < all.size();) {
		const std::string name = all[i].name;
		names.insert(name);
		unsigned n = 0;
		std::string first_bad;
		for (; i < all.size() && all[i].name == name; i++, n++) {
			const Case &k = all[i];
			std::string line;
			if (!std::getline(in, line)) {
				first_bad = "the machine's results end early";
				break;
			}
			std::string machine = machine_of(line);
			if (machine.empty()) {
				first_bad = "unreadable result line: " + line;
				break;
			}
			std::string text;
			std::string mine = model(k, dec, text);
			if (mine != machine && first_bad.empty())
				first_bad = text + " (0x" + [&] {
					char b[9];
					std::snprintf(b, sizeof b, "%08x", k.word);
					return std::string(b);
				}() + ") on " + line_of(k) + ":\n# machine / model: " +
					    (mine.find(' ') == std::string::npos || mine.compare(0, 4, "not ") == 0
						     ? "model says " + mine
						     : difference(machine, mine));
		}
		// A group left early by a bad line still ends here, so that the
		// next group starts at the next name.
		while (i < all.size() && all[i].name == name)
			i++;
		if (first_bad.empty()) {
			passed++;
			std::cout << "ok " << passed + failed << " " << name << ": " << n
				  << " cases as the machine runs them\n";
		} else {
			failed++;
			std::cout << "# " << first_bad << "\nnot ok " << passed + failed << " " << name
				  << "\n";
		}
	}
	// Every mnemonic the decoder models has cases.
	std::string missing;
	std::vector<std::string> modelled = Decoder::modelled();
	for (const std::string &m : modelled)
		if (!names.count(m))
			missing += " " + m;
	if (missing.empty()) {
		passed++;
		std::cout << "ok " << passed + failed << " every instruction the decoder models has cases ("
			  << modelled.size() << " of " << modelled.size() << ")\n";
	} else {
		failed++;
		std::cout << "# none for:" << missing << "\nnot ok " << passed + failed
			  << " every instruction the decoder models has cases\n";
	}
	std::cout << "1.." << passed + failed << "\n";
	return failed ? 1 : 0;
}
