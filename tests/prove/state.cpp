/* SPDX-License-Identifier: ISC */
// state.cpp: the inputs, their assumptions, and reading memory.
#include "state.h"

#include <sstream>

namespace prove {

// Builds the symbolic entry state of a routine and turns its memory reads into z3 expressions. The
// constructor makes free constants for registers, flags and section bases, and pairs the facts
// assumed about them with prose in assumption_text, so the two have to change together.
// read_memory searches a State's layers from newest to oldest, byte by byte, and ends at the
// initial memory function. Smt decides under the state's path which layers matter, so a read is
// only as simple as the facts in that path allow.
Inputs::Inputs(z3::context &ctx, const Object &obj,
	       const std::vector<std::pair<unsigned, std::string>> &args)
    : c(ctx), sp(c.bv_const("sp", 32)), ret(c.bv_const("ret", 32)),
      mem(c.function("mem", c.bv_sort(32), c.bv_sort(8))),
      ctr(c.bv_const("ctr_in", 32)), so(c.bool_const("so_in")),
      ov(c.bool_const("ov_in")), ca(c.bool_const("ca_in"))
{
	for (unsigned i = 0; i < 32; i++)
		gpr.push_back(c.bv_const(("r" + std::to_string(i) + "_in").c_str(), 32));
	// Shares the expression the stack assumptions constrain; a separate r1 constant would escape
	// them.
	gpr[1] = sp;
	for (auto &a : args)
		gpr[a.first] = c.bv_const(a.second.c_str(), 32);
	for (unsigned i = 0; i < 32; i++)
		cr.push_back(c.bool_const(("cr" + std::to_string(i / 4) + "." +
					   "lges"[i % 4] + "_in").c_str()));

	// The ABI's stack: 16-byte aligned, with room below and the caller's
	// frame header above, not wrapping past either end of memory.  The
	// return address is an instruction's, word-aligned.
	assumptions.push_back(sp.extract(3, 0) == c.bv_val(0, 4));
	assumptions.push_back(z3::uge(sp, c.bv_val(kStackBelow, 32)));
	// The bound is 2^32 - kStackAbove, so the window's last byte is at most 0xffffffff.
	assumptions.push_back(z3::ule(sp, c.bv_val(0xffffffffu - kStackAbove + 1, 32)));
	assumptions.push_back(ret.extract(1, 0) == c.bv_val(0, 2));
	std::string in_regs;
	for (size_t i = 0; i < args.size(); i++)
		in_regs += (i ? i + 1 == args.size() ? " and " : ", " : "") + args[i].second;
	std::string regs;
	for (size_t i = 0; i < args.size(); i++)
		regs += (i ? i + 1 == args.size() ? " and " : ", " : "") + std::string("r") +
			std::to_string(args[i].first);
	assumption_text.push_back(
		"the ABI's entry state (SysV PowerPC 32-bit): " + in_regs + " in " + regs +
		"; r1 the stack pointer, 16-byte aligned, with " +
		std::to_string(kStackBelow) + " bytes of stack below it and its "
		"frame header (back chain, LR save word) above it, not wrapping "
		"past either end of memory; LR the return address, word-aligned; "
		"every other register and all memory hold anything");

	for (size_t i = 0; i < obj.sections.size(); i++) {
		const Section &s = obj.sections[i];
		if (!s.alloc())
			continue;
		z3::expr b = c.bv_const(("base(" + s.name + ")").c_str(), 32);
		// Keyed by index in obj.sections; sections that are not allocated have no entry.
		base.emplace(int(i), b);
		// The section lies anywhere, whole, outside the stack, at a
		// multiple of its alignment (a branch through LR or CTR drops
		// the target's low two bits).
		assumptions.push_back(z3::ule(b, c.bv_val(0xffffffffu - s.size, 32)));
		unsigned bits = 0;
		// Alignment 16 gives bits = 4, so the low four bits must be zero. Alignments 0 and 1 give
		// no constraint, and anything above 4096 is assumed only to be 4096-aligned.
		while (bits < 12 && (s.align >> bits) > 1)
			bits++;
		if (bits)
			assumptions.push_back(b.extract(bits - 1, 0) == c.bv_val(0, bits));
		// Two wrapping differences make the ranges disjoint: the section does not start in the
		// window, nor the window in the section. For size 0, size - 1 would wrap to 0xffffffff,
		// which nothing exceeds, making the assumptions contradictory.
		if (s.size)
			assumptions.push_back(
				z3::ugt(b - (sp - c.bv_val(kStackBelow, 32)),
					c.bv_val(kStackBelow + kStackAbove - 1, 32)) &&
				z3::ugt((sp - c.bv_val(kStackBelow, 32)) - b,
					c.bv_val(s.size - 1, 32)));
	}
	assumption_text.push_back(
		"each section of the object lies anywhere in memory, whole (not "
		"wrapping past the top), at a multiple of its alignment, outside "
		"that stack; what the routine "
		"reads of the object's data is the object's bytes, relocated");
}

std::string Inputs::stack_window()
{
	return "from r1 - " + std::to_string(kStackBelow) + " to r1 + " +
	       std::to_string(kStackAbove);
}

z3::expr Inputs::in_stack(const z3::expr &addr, unsigned width) const
{
	z3::expr lo = sp - c.bv_val(kStackBelow, 32);
	// One unsigned comparison checks both ends, since an address below lo wraps to a huge
	// difference. Subtracting width keeps the access's last byte inside too.
	return z3::ule(addr - lo, c.bv_val(kStackBelow + kStackAbove - width, 32));
}

State::State(z3::context &c) : lr(c), ctr(c), so(c), ov(c), ca(c) {}

// Uses the newest Havoc layer's array, ignoring stores and kept ranges.
z3::expr State::outside(const Inputs &in, const z3::expr &addr) const
{
	for (size_t i = mem.size(); i-- > 0;)
		if (mem[i].kind == Layer::Kind::Havoc)
			return mem[i].array(addr);
	return in.mem(addr);
}

namespace {

// Byte OFF (BV32, below WIDTH) of the big-endian VALUE.
z3::expr byte_of(const z3::expr &value, unsigned width, const z3::expr &off)
{
	z3::context &c = value.ctx();
	unsigned bits = 8 * width;
	// For width 4, offset 0 shifts by 24 and offset 3 by 0.
	z3::expr shift = (c.bv_val(width - 1, 32) - off) * c.bv_val(8, 32);
	// z3 needs both shift operands to have the same width.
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
		if (L.kind == Layer::Kind::Store) {
			// Relies on the caller's word that x is outside the stack; nothing here checks it.
			if (outside_stack && L.in_stack)
				continue;
			z3::expr off = (x - L.addr).simplify();
			uint64_t o;
			if (Smt::numeral(off, o)) {
				// An x just below the store gives 0xffffffff, which also fails this test.
				if (o < L.width)
					return byte_of(L.value, L.width, off).simplify();
				continue;
			}
			z3::expr inside = z3::ult(off, c.bv_val(L.width, 32));
			// An undecided query counts as possible here and as not valid below, so it yields the
			// ite, never a dropped store.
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
		// With no kept ranges this stays false, and the read ends at this layer's array.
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
	// The lowest address supplies the most significant byte. Each byte is resolved separately, so
	// one read can combine several stores.
	z3::expr v = read_byte(smt, in, s, addr, int(s.mem.size()) - 1, outside_stack);
	for (unsigned i = 1; i < width; i++)
		v = z3::concat(v, read_byte(smt, in, s, addr + in.c.bv_val(i, 32),
					    int(s.mem.size()) - 1, outside_stack));
	return v;
}

} // namespace prove
