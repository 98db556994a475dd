/* SPDX-License-Identifier: ISC */
// semantics.h: what each modelled instruction does to the symbolic
// state, branches included.  Memory goes through the environment, which
// lets the checkers see every access before it happens; where a branch
// goes is told back to the search, which forks the path.
#ifndef PROVE_SEMANTICS_H
#define PROVE_SEMANTICS_H

#include <optional>
#include <string>

#include "decode.h"
#include "state.h"

namespace prove {

struct Env {
	virtual ~Env() = default;
	// The 16-bit D/SIMM/UIMM field, with its relocation applied.
	virtual z3::expr field16(const Insn &in) = 0;
	// WIDTH bytes at EA, BV(8 * WIDTH).
	virtual z3::expr load(State &s, const Insn &in, const z3::expr &ea,
			      unsigned width) = 0;
	// SP_UPDATE: the store also sets r1 to EA (stwu r1,-N(r1)), so that
	// the bytes it writes lie in the new frame.
	virtual void store(State &s, const Insn &in, const z3::expr &ea,
			   unsigned width, const z3::expr &value,
			   bool sp_update) = 0;
	// A value the architecture leaves undefined.
	virtual z3::expr fresh(const std::string &what, unsigned bits) = 0;
	// The address of a place of the object's code.
	virtual z3::expr address(const Loc &l) = 0;
};

// Where a branch goes when it is taken.
struct Jump {
	enum class To {
		Place,		// a place of the object (the decoder's target)
		Outside,	// a symbol the object does not define
		Register,	// LR or CTR, their low two bits cleared
	};
	To to = To::Place;
	Loc place;
	std::string symbol;
	z3::expr address;	// Register: the target address
	bool link = false;	// LR took the next instruction's address
	explicit Jump(z3::context &c) : address(c) {}
};

// What running one instruction did, once its effects are in the state.
struct Effect {
	enum class Kind {
		Next,		// on to the next instruction
		Branch,		// to JUMP when COND holds, else to the next
		Unmodelled,	// nothing done; WHY says what
	};
	Kind kind = Kind::Next;
	std::string why;
	std::optional<z3::expr> cond;
	std::optional<Jump> jump;
};

// What the semantics assume, as a proof prints it.
const char *semantics_assumption();

// Runs one decoded instruction.
Effect execute(const Insn &in, State &s, Env &env);

// Sets CR field F from comparing A with B (signed or not), and SO.
void compare(State &s, unsigned f, const z3::expr &a, const z3::expr &b,
	     bool is_signed);

} // namespace prove

#endif
