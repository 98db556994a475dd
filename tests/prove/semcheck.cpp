/* SPDX-License-Identifier: ISC */
// semcheck: checks the executor's semantics against the machine.
//
//   semcheck cases           the cases, one "WORD R5 R6 R7 R8 CR XER" a line
//   semcheck check RESULTS   compares RESULTS (the harness's output for
//                            the cases, run under qemu-ppc) with what the
//                            semantics say each instruction does
//
// Every register-to-register instruction the executor models is run with
// operands in r5-r8, on values chosen to reach the edges (0, 1, -1, the
// sign bit, shift counts past 31) and at random, with random CR and XER
// bits.  Every GPR operand, all of CR and XER's SO, OV and CA are
// compared.  Loads, stores and branches are not here: the proofs run
// them on the routine itself, and a read or write they got wrong would
// show as a failed check of the routine's memory.  The cases are the
// same on every run (a fixed seed), so the comparison is repeatable.
#include <cstdio>
#include <functional>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "decode.h"
#include "semantics.h"
#include "state.h"

using namespace prove;

namespace {

struct Case {
	std::string name;
	uint32_t word;
	uint32_t r5, r6, r7, r8, cr, xer;
};

uint32_t D(unsigned op, unsigned rt, unsigned ra, uint32_t imm)
{
	return op << 26 | rt << 21 | ra << 16 | (imm & 0xffff);
}

uint32_t X(unsigned rt, unsigned ra, unsigned rb, unsigned xo, bool rc)
{
	return 31u << 26 | rt << 21 | ra << 16 | rb << 11 | xo << 1 | rc;
}

uint32_t M(unsigned op, unsigned rs, unsigned ra, unsigned sh, unsigned mb,
	   unsigned me, bool rc)
{
	return op << 26 | rs << 21 | ra << 16 | sh << 11 | mb << 6 | me << 1 | rc;
}

uint32_t XL(unsigned bt, unsigned ba, unsigned bb, unsigned xo)
{
	return 19u << 26 | bt << 21 | ba << 16 | bb << 11 | xo << 1;
}

std::vector<Case> cases()
{
	std::mt19937 rng(20261224);
	auto r32 = [&] { return uint32_t(rng()); };
	auto pick = [&](unsigned n) { return unsigned(rng() % n); };
	auto value = [&] {
		static const uint32_t edges[] = {0, 1, 2, 0xffffffffu, 0x80000000u,
						 0x7fffffffu, 0xffff, 0x8000, 31, 32};
		switch (pick(4)) {
		case 0: return edges[pick(10)];
		case 1: return uint32_t(pick(70)); // shift counts past 31 too
		default: return r32();
		}
	};
	struct Template {
		const char *name;
		std::function<uint32_t()> word;
		bool divide = false;
	};
	auto rc = [&] { return bool(pick(2)); };
	std::vector<Template> t = {
		{"addi", [&] { return D(14, 8, pick(2) ? 5 : 0, r32()); }},
		{"addis", [&] { return D(15, 8, pick(2) ? 5 : 0, r32()); }},
		{"addic", [&] { return D(12, 8, 5, r32()); }},
		{"addic.", [&] { return D(13, 8, 5, r32()); }},
		{"subfic", [&] { return D(8, 8, 5, r32()); }},
		{"mulli", [&] { return D(7, 8, 5, r32()); }},
		{"cmpi", [&] { return D(11, pick(8) << 2, 5, pick(2) ? r32() : value()); }},
		{"cmpli", [&] { return D(10, pick(8) << 2, 5, pick(2) ? r32() : value()); }},
		{"cmp", [&] { return X(pick(8) << 2, 5, 6, 0, false); }},
		{"cmpl", [&] { return X(pick(8) << 2, 5, 6, 32, false); }},
		{"ori", [&] { return D(24, 7, 8, r32()); }},
		{"oris", [&] { return D(25, 7, 8, r32()); }},
		{"xori", [&] { return D(26, 7, 8, r32()); }},
		{"xoris", [&] { return D(27, 7, 8, r32()); }},
		{"andi.", [&] { return D(28, 7, 8, r32()); }},
		{"andis.", [&] { return D(29, 7, 8, r32()); }},
		{"rlwinm", [&] { return M(21, 7, 8, pick(32), pick(32), pick(32), rc()); }},
		{"rlwnm", [&] { return M(23, 7, 8, 6, pick(32), pick(32), rc()); }},
		{"rlwimi", [&] { return M(20, 7, 8, pick(32), pick(32), pick(32), rc()); }},
		{"add", [&] { return X(8, 5, 6, 266, rc()); }},
		{"addc", [&] { return X(8, 5, 6, 10, rc()); }},
		{"adde", [&] { return X(8, 5, 6, 138, rc()); }},
		{"addme", [&] { return X(8, 5, 0, 234, rc()); }},
		{"addze", [&] { return X(8, 5, 0, 202, rc()); }},
		{"subf", [&] { return X(8, 5, 6, 40, rc()); }},
		{"subfc", [&] { return X(8, 5, 6, 8, rc()); }},
		{"subfe", [&] { return X(8, 5, 6, 136, rc()); }},
		{"subfme", [&] { return X(8, 5, 0, 232, rc()); }},
		{"subfze", [&] { return X(8, 5, 0, 200, rc()); }},
		{"neg", [&] { return X(8, 5, 0, 104, rc()); }},
		{"mullw", [&] { return X(8, 5, 6, 235, rc()); }},
		{"mulhw", [&] { return X(8, 5, 6, 75, rc()); }},
		{"mulhwu", [&] { return X(8, 5, 6, 11, rc()); }},
		{"divw", [&] { return X(8, 5, 6, 491, false); }, true},
		{"divwu", [&] { return X(8, 5, 6, 459, false); }, true},
		{"and", [&] { return X(7, 8, 6, 28, rc()); }},
		{"andc", [&] { return X(7, 8, 6, 60, rc()); }},
		{"or", [&] { return X(7, 8, 6, 444, rc()); }},
		{"orc", [&] { return X(7, 8, 6, 412, rc()); }},
		{"xor", [&] { return X(7, 8, 6, 316, rc()); }},
		{"nand", [&] { return X(7, 8, 6, 476, rc()); }},
		{"nor", [&] { return X(7, 8, 6, 124, rc()); }},
		{"eqv", [&] { return X(7, 8, 6, 284, rc()); }},
		{"extsb", [&] { return X(7, 8, 0, 954, rc()); }},
		{"extsh", [&] { return X(7, 8, 0, 922, rc()); }},
		{"cntlzw", [&] { return X(7, 8, 0, 26, rc()); }},
		{"slw", [&] { return X(7, 8, 6, 24, rc()); }},
		{"srw", [&] { return X(7, 8, 6, 536, rc()); }},
		{"sraw", [&] { return X(7, 8, 6, 792, rc()); }},
		{"srawi", [&] { return X(7, 8, pick(32), 824, rc()); }},
		{"isel", [&] { return 31u << 26 | 8u << 21 | (pick(2) ? 5u : 0u) << 16 | 6u << 11 |
				     pick(32) << 6 | 15u << 1; }},
		{"mfcr", [&] { return X(8, 0, 0, 19, false); }},
		{"mtcrf", [&] { return 31u << 26 | 7u << 21 | pick(256) << 12 | 144u << 1; }},
		{"mcrf", [&] { return 19u << 26 | pick(8) << 23 | pick(8) << 18; }},
		{"crand", [&] { return XL(pick(32), pick(32), pick(32), 257); }},
		{"crandc", [&] { return XL(pick(32), pick(32), pick(32), 129); }},
		{"creqv", [&] { return XL(pick(32), pick(32), pick(32), 289); }},
		{"crnand", [&] { return XL(pick(32), pick(32), pick(32), 225); }},
		{"crnor", [&] { return XL(pick(32), pick(32), pick(32), 33); }},
		{"cror", [&] { return XL(pick(32), pick(32), pick(32), 449); }},
		{"crorc", [&] { return XL(pick(32), pick(32), pick(32), 417); }},
		{"crxor", [&] { return XL(pick(32), pick(32), pick(32), 193); }},
	};
	std::vector<Case> out;
	for (const Template &tp : t)
		for (int i = 0; i < 60; i++) {
			Case c{tp.name, tp.word(), value(), value(), value(), value(), r32(),
			       r32() & 0xe0000000u};
			// A quotient the architecture leaves undefined is not
			// compared: the model makes it a fresh value.
			while (tp.divide && (c.r6 == 0 || (c.r5 == 0x80000000u && c.r6 == 0xffffffffu)))
				c.r6 = value();
			out.push_back(c);
		}
	return out;
}

struct NoMemory : Env {
	explicit NoMemory(z3::context &c) : c(c) {}
	z3::context &c;
	z3::expr field16(const Insn &in) override { return c.bv_val(in.d, 16); }
	z3::expr load(State &, const Insn &, const z3::expr &, unsigned) override
	{
		throw std::runtime_error("a load in a register-only case");
	}
	void store(State &, const Insn &, const z3::expr &, unsigned, const z3::expr &,
		   bool) override
	{
		throw std::runtime_error("a store in a register-only case");
	}
	z3::expr fresh(const std::string &what, unsigned bits) override
	{
		return c.bv_const(what.c_str(), bits);
	}
	z3::expr address(const Loc &) override { return c.bv_val(0, 32); }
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

// What the semantics say: "R5 R6 R7 R8 CR XER", or why they say nothing.
std::string model(const Case &k, const Decoder &dec, std::string &text)
{
	Object obj;
	obj.sections.resize(2);
	Section &s = obj.sections[1];
	s.name = ".text";
	s.flags = 2 | 4;
	s.size = 4;
	s.bytes = {uint8_t(k.word >> 24), uint8_t(k.word >> 16), uint8_t(k.word >> 8),
		   uint8_t(k.word)};
	Insn in = dec.decode(obj, {1, 0});
	text = in.text;
	if (in.op == Op::Unknown)
		return "not decoded: " + in.why;

	z3::context c;
	State st(c);
	for (unsigned i = 0; i < 32; i++)
		st.r.push_back(c.bv_val(0, 32));
	st.r[5] = c.bv_val(k.r5, 32);
	st.r[6] = c.bv_val(k.r6, 32);
	st.r[7] = c.bv_val(k.r7, 32);
	st.r[8] = c.bv_val(k.r8, 32);
	for (unsigned i = 0; i < 32; i++)
		st.cr.push_back(c.bool_val(k.cr >> (31 - i) & 1));
	st.lr = c.bv_val(0, 32);
	st.ctr = c.bv_val(0, 32);
	st.so = c.bool_val(k.xer >> 31 & 1);
	st.ov = c.bool_val(k.xer >> 30 & 1);
	st.ca = c.bool_val(k.xer >> 29 & 1);
	NoMemory env(c);
	Effect e = execute(in, st, env);
	if (e.kind == Effect::Kind::Unmodelled)
		return "not run: " + e.why;
	uint32_t v[4], cr = 0, so, ov, ca;
	for (unsigned i = 0; i < 4; i++)
		if (!number(st.r[5 + i], v[i]))
			return "r" + std::to_string(5 + i) + " not a number";
	for (unsigned i = 0; i < 32; i++) {
		uint32_t b;
		if (!number(st.cr[i], b))
			return "CR bit " + std::to_string(i) + " not a number";
		cr |= b << (31 - i);
	}
	if (!number(st.so, so) || !number(st.ov, ov) || !number(st.ca, ca))
		return "XER not a number";
	char buf[80];
	std::snprintf(buf, sizeof buf, "%08x %08x %08x %08x %08x %08x", v[0], v[1], v[2], v[3],
		      cr, so << 31 | ov << 30 | ca << 29);
	return buf;
}

} // namespace

int main(int argc, char **argv)
{
	std::string mode = argc > 1 ? argv[1] : "";
	if (mode == "cases") {
		for (const Case &k : cases())
			std::printf("%08x %08x %08x %08x %08x %08x %08x\n", k.word, k.r5, k.r6, k.r7,
				    k.r8, k.cr, k.xer);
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
	for (size_t i = 0; i < all.size();) {
		const std::string name = all[i].name;
		unsigned n = 0;
		std::string first_bad;
		for (; i < all.size() && all[i].name == name; i++, n++) {
			const Case &k = all[i];
			std::string line;
			if (!std::getline(in, line)) {
				first_bad = "the machine's results end early";
				break;
			}
			// Of XER only SO, OV and CA are modelled.
			unsigned m[6];
			if (std::sscanf(line.c_str(), "%x %x %x %x %x %x", &m[0], &m[1], &m[2], &m[3],
					&m[4], &m[5]) != 6) {
				first_bad = "unreadable result line: " + line;
				break;
			}
			char machine[80];
			std::snprintf(machine, sizeof machine, "%08x %08x %08x %08x %08x %08x", m[0],
				      m[1], m[2], m[3], m[4], m[5] & 0xe0000000u);
			std::string text;
			std::string mine = model(k, dec, text);
			if (mine != machine && first_bad.empty()) {
				char buf[160];
				std::snprintf(buf, sizeof buf,
					      "%s (0x%08x) on r5-r8 %08x %08x %08x %08x, CR %08x, XER %08x:",
					      text.c_str(), k.word, k.r5, k.r6, k.r7, k.r8, k.cr, k.xer);
				first_bad = std::string(buf) + "\n      machine  " + machine +
					    "\n      model    " + mine;
			}
		}
		// A group left early by a bad line still ends here, so that the
		// next group starts at the next name.
		while (i < all.size() && all[i].name == name)
			i++;
		if (first_bad.empty()) {
			passed++;
			std::cout << "ok    " << name << ": " << n << " cases as the machine runs them\n";
		} else {
			failed++;
			std::cout << "FAIL  " << name << "\n      " << first_bad << "\n";
		}
	}
	std::cout << "check-semantics: " << passed << " passed, " << failed << " failed, 0 skipped\n";
	return failed ? 1 : 0;
}
