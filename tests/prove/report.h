/* SPDX-License-Identifier: ISC */
// report.h: the printed result of a proof, in the protocol of every
// suite: the assumptions as diagnostics, then per object a subtest of its
// properties ("ok N PROPERTY", or its findings as "# " lines and "not ok
// N PROPERTY"), its result, and the closing line.
#ifndef PROVE_REPORT_H
#define PROVE_REPORT_H

#include <ostream>
#include <string>
#include <vector>

#include "engine.h"

namespace prove {

// What a proof of one object was about.
struct Proof {
	const Object &obj;
	std::string routine;
	std::vector<std::string> assumptions;
	std::vector<const Property *> properties;	// after decode and the loops
	std::string verdict;	// the contract's, after "proved: ROUTINE in OBJECT, "
};

// Infix text of a bit-vector or Boolean expression, for invariants.
std::string pretty(const z3::expr &e);
// Bytes as hex, runs folded ("61*181"), and as text when they are.
std::string bytes_text(const std::vector<int> &b);
std::string loop_title(const Object &obj, const LoopResult &l);

// Prints the proof's result; returns the number of properties that
// failed.  QUIET: the failures and the closing line only.
unsigned print_report(std::ostream &out, const Proof &p, const Outcome &o, bool quiet);

} // namespace prove

#endif
