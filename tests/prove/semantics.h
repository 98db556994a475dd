/* SPDX-License-Identifier: ISC */
// semantics.h: what each modelled instruction, branches apart, does to
// the symbolic state.  Memory goes through the executor, which checks
// every access against the contract before it happens.
#ifndef PROVE_SEMANTICS_H
#define PROVE_SEMANTICS_H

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
};

// Runs one instruction that is not a branch.  Returns "" when done, or
// why it cannot be run (a form the architecture calls invalid, an
// unmodelled special register): the executor then stops the path loudly.
std::string execute(const Insn &in, State &s, Env &env);

// Sets CR field F from comparing A with B (signed or not), and SO.
void compare(State &s, unsigned f, const z3::expr &a, const z3::expr &b,
	     bool is_signed);

} // namespace prove

#endif
