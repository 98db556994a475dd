/* SPDX-License-Identifier: ISC */
// state.h: the inputs of a proof and the symbolic machine state of one
// path through the routine.
#ifndef PROVE_STATE_H
#define PROVE_STATE_H

#include <z3++.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "loader.h"
#include "smt.h"

namespace prove {

// Everything a proof is about, each a free symbol: the caller's
// registers and memory, where the object's sections lie.  The
// assumptions are the only facts about them.
struct Inputs {
	// ARGS names the argument registers the routine's contract speaks
	// of ({3, "s1"}, ...): the registers' values at entry bear them.
	Inputs(z3::context &c, const Object &obj,
	       const std::vector<std::pair<unsigned, std::string>> &args);

	z3::context &c;
	z3::expr sp;		// r1 at entry: the caller's stack pointer
	z3::expr ret;		// LR at entry: where the routine returns
	// All of memory at entry, a function from BV32 addresses to bytes:
	// never stored to (stores are layers above it), so no array theory.
	z3::func_decl mem;
	std::vector<z3::expr> gpr;	// r0..r31 at entry
	std::vector<z3::expr> cr;	// CR bits 0..31 at entry
	z3::expr ctr, so, ov, ca;
	std::map<int, z3::expr> base;	// each allocated section's address

	// The stack assumed to be there: from kStackBelow bytes below the
	// caller's stack pointer to kStackAbove above it (its back chain and
	// the LR save word, which the ABI gives to the callee).
	static constexpr uint32_t kStackBelow = 4096, kStackAbove = 8;
	z3::expr in_stack(const z3::expr &addr, unsigned width = 1) const;
	// "from r1 - 4096 to r1 + 8", for messages.
	static std::string stack_window();

	Path assumptions;
	std::vector<std::string> assumption_text;
};

// One layer of memory above what it was at entry: a store, or what an
// outside call left (anything, except where it keeps memory as it was).
struct Layer {
	enum class Kind { Store, Havoc } kind = Kind::Store;
	z3::expr addr;		// Store: the first byte
	unsigned width = 0;	// Store
	z3::expr value;		// Store: BV(8 * width), big-endian
	bool in_stack = false;	// Store: proved inside the assumed stack
	z3::func_decl array;	// Havoc: memory after the call
	std::vector<std::pair<z3::expr, uint32_t>> kept; // Havoc: (first, size)

	explicit Layer(z3::context &c) : addr(c), value(c), array(c) {}
};

// What a checker keeps about one path (the contract's positions, say),
// copied with the path when it forks.
struct CheckerData {
	virtual ~CheckerData() = default;
	virtual std::unique_ptr<CheckerData> clone() const = 0;
};

class DataSlot {
public:
	DataSlot() = default;
	explicit DataSlot(std::unique_ptr<CheckerData> p) : p_(std::move(p)) {}
	DataSlot(const DataSlot &o) : p_(o.p_ ? o.p_->clone() : nullptr) {}
	DataSlot(DataSlot &&) = default;
	DataSlot &operator=(const DataSlot &o)
	{
		p_ = o.p_ ? o.p_->clone() : nullptr;
		return *this;
	}
	DataSlot &operator=(DataSlot &&) = default;
	CheckerData *get() const { return p_.get(); }

private:
	std::unique_ptr<CheckerData> p_;
};

struct LoopFrame;

struct State {
	explicit State(z3::context &c);

	Loc pc;
	Loc last;			// the instruction run before pc
	std::vector<z3::expr> r;	// GPRs, BV32
	std::vector<z3::expr> cr;	// CR bits, Bool; bit 4f+0..3 = LT GT EQ SO
	z3::expr lr, ctr;		// BV32
	z3::expr so, ov, ca;		// XER bits, Bool
	std::vector<Layer> mem;
	Path path;

	int32_t sp_off = 0;		// r1 - sp, always a known constant
	unsigned calls = 0;		// outside calls so far
	std::vector<z3::expr> trips;	// trip counts of the loops passed
	LoopFrame *loop = nullptr;	// the loop whose trip this path is in
	bool entering = false;		// at a loop head, to run it, not close it
	unsigned steps = 0;
	std::map<Loc, unsigned> unrolled;	// trips run round, when unrolling
	std::vector<DataSlot> data;	// each checker's, by its index

	// What memory holds at ADDR outside the stack: the newest outside
	// call's memory, or the memory at entry.
	z3::expr outside(const Inputs &in, const z3::expr &addr) const;
};

// WIDTH bytes at ADDR, big-endian, as the path's memory holds them.  With
// OUTSIDE_STACK the caller has proved ADDR outside the assumed stack, so
// no store and nothing an outside call kept can be there.
z3::expr read_memory(Smt &smt, const Inputs &in, const State &s,
		     const z3::expr &addr, unsigned width, bool outside_stack);

} // namespace prove

#endif
