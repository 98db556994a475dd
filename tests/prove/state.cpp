/* SPDX-License-Identifier: ISC */
// state.cpp: the inputs, their assumptions, and reading memory.
#include "state.h"

#include <sstream>

namespace prove {

Inputs::Inputs(z3::context &ctx, const Object &obj)
    : c(ctx), s1(c.bv_const("s1", 32)), s2(c.bv_const("s2", 32)),
      n(c.bv_const("n", 32)), sp(c.bv_const("sp", 32)),
      ret(c.bv_const("ret", 32)),
      mem(c.function("mem", c.bv_sort(32), c.bv_sort(8))),
      ctr(c.bv_const("ctr_in", 32)), so(c.bool_const("so_in")),
      ov(c.bool_const("ov_in")), ca(c.bool_const("ca_in"))
{
	for (unsigned i = 0; i < 32; i++)
		gpr.push_back(c.bv_const(("r" + std::to_string(i) + "_in").c_str(), 32));
	gpr[1] = sp;
	gpr[3] = s1;
	gpr[4] = s2;
	gpr[5] = n;
	for (unsigned i = 0; i < 32; i++)
		cr.push_back(c.bool_const(("cr" + std::to_string(i / 4) + "." +
					   "lges"[i % 4] + "_in").c_str()));

	// The ABI's stack: 16-byte aligned, with room below and the caller's
	// frame header above, not wrapping past either end of memory.
	assumptions.push_back(sp.extract(3, 0) == c.bv_val(0, 4));
	assumptions.push_back(z3::uge(sp, c.bv_val(kStackBelow, 32)));
	assumptions.push_back(z3::ule(sp, c.bv_val(0xffffffffu - kStackAbove + 1, 32)));
	assumption_text.push_back(
		"the ABI's entry state (SysV PowerPC 32-bit): s1, s2, n in r3, r4, r5; "
		"r1 the stack pointer, 16-byte aligned, with " +
		std::to_string(kStackBelow) + " bytes of stack below it and its "
		"frame header (back chain, LR save word) above it, not wrapping "
		"past either end of memory; LR the return address; every other "
		"register and all memory hold anything");
	assumption_text.push_back(
		"the strings do not overlap that stack: no byte of s1 or s2 "
		"that the contract reads lies from " + std::to_string(kStackBelow) +
		" bytes below r1 to " + std::to_string(kStackAbove) +
		" bytes above it (the routine's frame, the caller's frame header)");

	for (size_t i = 0; i < obj.sections.size(); i++) {
		const Section &s = obj.sections[i];
		if (!s.alloc())
			continue;
		z3::expr b = c.bv_const(("base(" + s.name + ")").c_str(), 32);
		base.emplace(int(i), b);
		// The section lies anywhere, whole, outside the stack.
		assumptions.push_back(z3::ule(b, c.bv_val(0xffffffffu - s.size, 32)));
		if (s.size)
			assumptions.push_back(
				z3::ugt(b - (sp - c.bv_val(kStackBelow, 32)),
					c.bv_val(kStackBelow + kStackAbove - 1, 32)) &&
				z3::ugt((sp - c.bv_val(kStackBelow, 32)) - b,
					c.bv_val(s.size - 1, 32)));
	}
	assumption_text.push_back(
		"each section of the object lies anywhere in memory, whole (not "
		"wrapping past the top), outside that stack; what the routine "
		"reads of the object's data is the object's bytes, relocated");
	assumption_text.push_back(
		"nothing but the routine writes memory while it runs, except "
		"teskns_kern_assert while it reports");
	assumption_text.push_back(
		"teskns_kern_assert, if it returns, keeps what the ABI makes a "
		"callee keep (r1, r2, r13-r31, CR2-CR4, the caller's frame but "
		"its LR save word) and the object's sections (.got2 and .rodata "
		"are read-only once linked); it may change every other register "
		"and any other memory, so the strings compare as they are after "
		"the report");
	assumption_text.push_back(
		"the instructions do what the 32-bit PowerPC architecture (Book I, "
		"user mode) says; an instruction form it calls invalid or a "
		"result it leaves undefined is not relied on");
}

z3::expr Inputs::in_stack(const z3::expr &addr, unsigned width) const
{
	z3::expr lo = sp - c.bv_val(kStackBelow, 32);
	return z3::ule(addr - lo, c.bv_val(kStackBelow + kStackAbove - width, 32));
}

State::State(z3::context &c)
    : lr(c), ctr(c), so(c), ov(c), ca(c), kb64(c), kb32(c), next1(c), next2(c)
{
}

z3::expr State::outside(const Inputs &in, const z3::expr &addr) const
{
	for (size_t i = mem.size(); i-- > 0;)
		if (mem[i].kind == Layer::Havoc)
			return mem[i].array(addr);
	return in.mem(addr);
}

namespace {

// Byte OFF (BV32, below WIDTH) of the big-endian VALUE.
z3::expr byte_of(const z3::expr &value, unsigned width, const z3::expr &off)
{
	z3::context &c = value.ctx();
	unsigned bits = 8 * width;
	z3::expr shift = (c.bv_val(width - 1, 32) - off) * c.bv_val(8, 32);
	if (bits < 32)
		shift = shift.extract(bits - 1, 0);
	return z3::lshr(value, shift).extract(7, 0);
}

z3::expr read_byte(Smt &smt, const Inputs &in, const State &s,
		   const z3::expr &x, int layer, bool outside_stack)
{
	z3::context &c = in.c;
	for (int i = layer; i >= 0; i--) {
		const Layer &L = s.mem[i];
		if (L.kind == Layer::Store) {
			if (outside_stack && L.in_stack)
				continue;
			z3::expr off = (x - L.addr).simplify();
			uint64_t o;
			if (Smt::numeral(off, o)) {
				if (o < L.width)
					return byte_of(L.value, L.width, off).simplify();
				continue;
			}
			z3::expr inside = z3::ult(off, c.bv_val(L.width, 32));
			if (!smt.possible(s.path, inside))
				continue;
			z3::expr here = byte_of(L.value, L.width, off);
			if (smt.valid(s.path, inside))
				return here;
			return z3::ite(inside, here,
				       read_byte(smt, in, s, x, i - 1, outside_stack));
		}
		// What an outside call left: it kept only stack memory.
		if (outside_stack)
			return L.array(x);
		z3::expr kept = c.bool_val(false);
		for (auto &k : L.kept)
			kept = kept || z3::ult(x - k.first, c.bv_val(k.second, 32));
		if (!smt.possible(s.path, kept))
			return L.array(x);
		if (smt.valid(s.path, kept))
			continue;
		return z3::ite(kept, read_byte(smt, in, s, x, i - 1, outside_stack),
			       L.array(x));
	}
	return in.mem(x);
}

} // namespace

z3::expr read_memory(Smt &smt, const Inputs &in, const State &s,
		     const z3::expr &addr, unsigned width, bool outside_stack)
{
	z3::expr v = read_byte(smt, in, s, addr, int(s.mem.size()) - 1, outside_stack);
	for (unsigned i = 1; i < width; i++)
		v = z3::concat(v, read_byte(smt, in, s, addr + in.c.bv_val(i, 32),
					    int(s.mem.size()) - 1, outside_stack));
	return v;
}

} // namespace prove
