/* SPDX-License-Identifier: ISC */
// contract.h: what teskns_strncmp must do, in the terms the executor
// checks it in.
//
// Positions are 64-bit, so that "position k + c below n" never wraps;
// addresses are 32-bit, s + position, as the machine forms them.  A null
// string is the empty string: its byte at position 0 is 0, and it is
// never read.
//
// The result: walking positions p = 0, 1, ... the contract returns 0 at
// p = n, a(p) - b(p) where they differ, 0 where both are 0, and goes on
// otherwise.  When every position below k is equal and non-zero and
// k <= n, the walk from 0 reaches k with nothing decided, so its result
// is the walk's from k: that is how a result is checked after a loop,
// from the loop's position k, unfolding the walk as far as the path read
// and leaving what lies beyond as a free value.  A result that depends
// on that value is not proved.
#ifndef PROVE_CONTRACT_H
#define PROVE_CONTRACT_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "state.h"

namespace prove {

class Contract {
public:
	explicit Contract(Inputs &in) : in_(in) {}

	// The byte at position P of string 1 or 2, as the contract reads it
	// in the path's memory now.
	z3::expr byte(const State &s, int which, const z3::expr &p64) const;
	// Position P is equal and non-zero in both strings: the walk goes on.
	z3::expr goes_on(const State &s, const z3::expr &p64) const;
	// The walk's result from position P, unfolded over DEPTH positions,
	// REST for whatever lies beyond them.
	z3::expr result_from(const State &s, const z3::expr &p64,
			     unsigned depth, const z3::expr &rest) const;

	// The address of position P of string 1 or 2.
	z3::expr address(int which, const z3::expr &p64) const;
	const z3::expr &str(int which) const { return which == 1 ? in_.s1 : in_.s2; }
	z3::expr n64() const { return z3::zext(in_.n, 32); }

	// The reports, in the order the contract makes them.
	struct Report {
		const char *format, *word, *condition, *file;
		int line;
	};
	static Report report_for(int which);
	static constexpr const char *kReportSymbol = "teskns_kern_assert";

	// The contract on concrete strings (nullopt for a null one): the
	// result, or nullopt when the bytes given do not decide it.
	static std::optional<int32_t>
	reference(const std::optional<std::vector<int>> &a,
		  const std::optional<std::vector<int>> &b, uint32_t n);

private:
	Inputs &in_;
};

} // namespace prove

#endif
