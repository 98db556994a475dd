/* SPDX-License-Identifier: ISC */
// smt.h: the questions the proof asks z3 about a path.
//
// A path is a list of facts (Bool expressions): the assumptions, the
// branch conditions taken, the loop invariant.  Every answer is about all
// the models of that list; "unknown" from the solver never counts as a
// proof.
#ifndef PROVE_SMT_H
#define PROVE_SMT_H

#include <z3++.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace prove {

using Path = std::vector<z3::expr>;

class Smt {
public:
	explicit Smt(z3::context &c);

	// F holds on every model of PATH.
	bool valid(const Path &path, const z3::expr &f);
	// Some model of PATH satisfies F (also when the solver cannot tell,
	// so that no branch is dropped unexplored).
	bool possible(const Path &path, const z3::expr &f);
	// A model of PATH and F, if there is one.
	std::optional<z3::model> model(const Path &path, const z3::expr &f);
	// The value E has on every model of PATH, when it has only one.
	std::optional<uint64_t> constant(const Path &path, const z3::expr &e);

	unsigned queries() const { return queries_; }
	bool gave_up() const { return gave_up_; }

	// Helpers for bit-vector values.
	static bool numeral(const z3::expr &e, uint64_t &v);

private:
	z3::check_result check(const Path &path, const z3::expr &f,
			       z3::model *out);
	// A recent model that satisfies PATH and F, if one does.
	const z3::model *cached(const Path &path, const z3::expr &f);

	z3::context &c_;
	// Models of recent paths: most questions are asked of a path a
	// little longer than the last one, and a model of it that already
	// satisfies the question (or refutes the claim) answers it without
	// the solver.
	std::deque<z3::model> recent_;
	unsigned queries_ = 0;
	bool gave_up_ = false;
};

// Whether the expression E mentions the constant named NAME.
bool mentions(const z3::expr &e, const std::string &name);

} // namespace prove

#endif
