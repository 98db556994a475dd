/* SPDX-License-Identifier: ISC */
// report.h: the properties, what the executor found about each, the
// counterexamples that show a failure, and the printed result.
#ifndef PROVE_REPORT_H
#define PROVE_REPORT_H

#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "contract.h"
#include "elf.h"
#include "smt.h"
#include "state.h"

namespace prove {

enum class Prop {
	Decode,		// every instruction reached is modelled
	Result,		// non-null strings: the contract's result
	Reads,		// loads: the frame, the object's data, permitted bytes
	Upward,		// each string read upward, each position once
	Writes,		// stores: the routine's own frame only
	Abi,		// r1, the return address, the kept registers
	NoCall,		// no call when both strings are non-null
	Reports,	// null pointers: exactly the reports, with their values
	ReportsFirst,	// the reports before any branch on n
	NullResult,	// after the reports: the null string is empty
	Count
};

const char *prop_title(Prop p);

struct Finding {
	Prop prop;
	std::string what;		// one line: what went wrong, where
	std::vector<std::string> details;	// the counterexample
	// Finds the counterexample: run only for what is reported, not for
	// what a loop's rejected candidate invariant found on its way.
	std::function<std::vector<std::string>()> example;
};

struct LoopResult {
	bool ok = false;
	std::string title;
	std::vector<std::string> details;
};

// What a run of the executor found, for the report.
struct Outcome {
	std::vector<Finding> findings;
	std::vector<LoopResult> loops;
	// Paths that could not go on, and why; DECODE for an instruction
	// or branch the executor cannot run, else a loop without invariant.
	std::vector<std::pair<bool, std::string>> stops;
	std::set<std::pair<int, uint32_t>> executed;
	unsigned returns = 0;		// paths that reached a return
};

// Concrete inputs that make a check fail, found from the solver's model.
class Witness {
public:
	Witness(Smt &smt, Inputs &in, const Contract &k) : smt_(smt), in_(in), k_(k) {}

	struct Example {
		z3::model model;
		std::optional<std::vector<int>> a, b;	// the strings' bytes shown
		uint32_t n = 0;
		std::vector<std::string> lines;	// n, s1, s2, the trips
	};
	// An input on which BAD holds on path S: small trip counts, every
	// position below the path's base equal and non-zero as the loop
	// invariant has it, in strings kept apart when they can be.  CLOSE
	// makes the walk decide by the first position the path did not read,
	// so that the contract's result is concrete.
	std::optional<Example> find(const State &s, const z3::expr &bad, bool close);

	uint64_t value(const Example &e, const z3::expr &x) const;
	int64_t signed_value(const Example &e, const z3::expr &x) const;

private:
	Smt &smt_;
	Inputs &in_;
	const Contract &k_;
};

// Infix text of a bit-vector or Boolean expression, for invariants.
std::string pretty(const z3::expr &e);
std::string bytes_text(const std::vector<int> &b);

// Prints the proof's result for one object; returns the number of
// properties that failed.
unsigned print_report(std::ostream &out, const Object &obj,
		      const std::string &routine, const Inputs &in,
		      const Outcome &o, bool quiet);

} // namespace prove

#endif
