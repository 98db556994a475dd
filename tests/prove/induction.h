/* SPDX-License-Identifier: ISC */
// induction.h: what the engine's search and its loop induction share
// (engine.cpp, induction.cpp): what a run collects, and the loop whose
// trip a path is in.
#ifndef PROVE_INDUCTION_H
#define PROVE_INDUCTION_H

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine.h"

namespace prove {

// A trip runs at most this many instructions over all its paths.
constexpr unsigned kMaxTripSteps = 20000;

struct Engine::Collector {
	std::vector<Finding> findings;
	std::set<std::string> seen;	// findings already shown once
	std::vector<LoopResult> loops;
	std::vector<Stop> stops;
	std::vector<State> exits;	// paths that left the loop of a trip
	std::vector<std::string> not_inductive;	// what a trip broke
	std::string problem;		// why a discovery trip cannot run
	std::set<Loc> executed;
	unsigned returns = 0;

	void merge(Collector &o)
	{
		for (auto &f : o.findings)
			if (seen.insert(std::string(f.prop->title) + "\n" + f.what).second)
				findings.push_back(f);
		loops.insert(loops.end(), o.loops.begin(), o.loops.end());
		stops.insert(stops.end(), o.stops.begin(), o.stops.end());
		executed.insert(o.executed.begin(), o.executed.end());
		returns += o.returns;
	}
};

// Sets a pointer for as long as it lives.
template <class T> struct Into {
	T *&at;
	T *was;
	Into(T *&at, T *now) : at(at), was(at) { at = now; }
	~Into() { at = was; }
};

// The loop whose trip a path is in, and its candidate invariant.
struct LoopFrame {
	Loc head;		// where the induction cuts the loop
	Loc orig;		// the loop's head in the control-flow graph
	const std::set<Loc> *body = nullptr;
	z3::expr t;		// the trip count, BV32
	Generalization g;
	std::vector<LoopPart *> parts;	// the checkers' parts
	const State *entry = nullptr;
	const State *head_state = nullptr;
	bool show = false;	// its broken checks come with an input
	explicit LoopFrame(z3::context &c) : t(c) {}
};

} // namespace prove

#endif
