/* SPDX-License-Identifier: ISC */
// engine.h: the search over the routine's paths, and its loop induction.
//
// A path is a symbolic State.  Each instruction runs as semantics.cpp
// says; a branch forks the path when both ways are possible on its
// facts; loads, stores, forks, calls and returns are shown to the
// checkers (checker.h) before the path goes on.  A call of a function of
// the object is followed; a call of an outside function changes what the
// ABI lets a callee change (abi.h).
//
// A loop head (cfg.h) is not followed round: the path that reaches it
// becomes the base of an induction (induction.cpp); only a loop that no
// invariant proves is run round a few trips, for a counterexample.  One trip from unknown
// values shows what each register does; a candidate invariant at a trip
// count t says every register is as on entry, or entry plus stride * t,
// or unknown, and each checker adds its own part.  It must hold on entry,
// and one trip from the head in that state must come back to it at
// t + 1 on every path, with every property checked on the way.  The paths
// that leave the loop go on from there, for every trip.
#ifndef PROVE_ENGINE_H
#define PROVE_ENGINE_H

#include <map>
#include <set>
#include <string>
#include <vector>

#include "cfg.h"
#include "checker.h"
#include "semantics.h"
#include "smt.h"
#include "state.h"

namespace prove {

// A path that could not go on.
struct Stop {
	enum class Kind {
		Unmodelled,	// an instruction the semantics do not model
		Unresolved,	// a branch or a stack the engine cannot follow
		NoInvariant,	// a loop whose induction did not hold
	};
	Kind kind;
	std::string why;
};

struct LoopResult {
	bool ok = false;
	Loc head, orig, from;	// where it is cut, the graph's head, entered from
	std::string verdict;	// after the title: what was found
	std::vector<std::string> details;
};

// What a run of the engine found, for the report.
struct Outcome {
	std::vector<Finding> findings;
	std::vector<LoopResult> loops;
	std::vector<Stop> stops;
	std::set<Loc> executed;
	unsigned returns = 0;		// paths that reached a return
};

struct LoopFrame;

class Engine {
public:
	Engine(const Object &obj, int entry_symbol, Smt &smt, Inputs &in,
	       const Decoder &dec, Contract &contract, std::vector<Checker *> others);
	Outcome run();

	// For the checkers.
	Smt &smt() { return smt_; }
	Inputs &inputs() { return in_; }
	const Object &object() const { return obj_; }
	Cfg &cfg() { return cfg_; }
	// A name no other symbol of the proof bears: "WHAT!N".
	std::string fresh_name(const std::string &what);
	z3::expr fresh(const std::string &what, unsigned bits);
	z3::expr fresh_bool(const std::string &what);
	z3::expr address_of(const Loc &l) const;
	std::string where(const Loc &l) const { return obj_.place(l); }
	std::string where(const Insn &in) const;
	// A failed check of P at IN on path S: WHAT, with a counterexample
	// on which BAD holds (CLOSE as Contract::example), and MORE below it.
	void fail(const Property &p, const Insn &in, const std::string &what, const State &s,
		  const z3::expr &bad, bool close = false, More more = nullptr);
	// The string that POINTER points at in the object's constant data,
	// when it is one place there, and no relocation touches it.
	std::optional<std::string> object_string(const State &s, const z3::expr &pointer);
	bool in_frame(const State &s, const z3::expr &ea, unsigned w, int32_t low);

	// The registers and bits a loop invariant speaks of: r0-r31, LR,
	// CTR, the 32 CR bits, SO, OV, CA.
	static constexpr int kComponents = 69;
	static z3::expr &component(State &s, int i);
	static std::string component_name(int i);
	static std::string component_list(const std::vector<int> &v);

	static const Property kDecode;
	// How many findings of each property the report shows.
	static constexpr unsigned kShownFindings = 3;

private:
	struct Collector;
	struct StepEnv;
	struct Attempt;
	struct Trial;
	struct TripNeed;
	friend class Access;

	void explore(std::vector<State> work, Collector &col, LoopFrame *frame);
	void step(State s, std::vector<State> &out, Collector &col, bool discovering);
	void jump(const Insn &in, State s, const Effect &e, std::vector<State> &out,
		  Collector &col, bool discovering);
	void go_to(const Insn &in, State s, const z3::expr &target, std::vector<State> &out,
		   Collector &col);
	void outside_call(const Insn &in, State &s, const std::string &sym);
	void returned(State &s, Collector &col);
	void stop(Collector &col, Stop::Kind k, const std::string &why);

	z3::expr load(State &s, const Insn &in, const z3::expr &ea, unsigned w,
		      bool discovering);
	void store(State &s, const Insn &in, const z3::expr &ea, unsigned w,
		   const z3::expr &v, bool sp_update, Collector &col, bool discovering);
	z3::expr object_value(int sec, uint32_t off, unsigned w);
	z3::expr reloc_value(int sec, const Reloc &r);
	z3::expr field16(const Insn &in);

	// Loops (induction.cpp).
	void prove_loop(State s0, Collector &col, std::vector<State> &work);
	bool try_loop(const State &s0, const Loc &orig, Attempt &a);
	Generalization discover(const State &s0, const Loc &head, const std::set<Loc> &body,
				const Loc &orig, std::string &problem);
	void close_trip(State &s, LoopFrame &f, Collector &col);
	bool unroll(const State &s0, Attempt &a);

	const Object &obj_;
	Smt &smt_;
	Inputs &in_;
	Contract &contract_;
	std::vector<Checker *> checkers_;	// the contract first
	z3::context &c_;
	Loc entry_;
	Cfg cfg_;
	std::vector<int> readable_;	// sections the routine may load from
	Collector *findings_ = nullptr;	// where fail() puts what it finds
	unsigned fresh_count_ = 0;
	unsigned loop_count_ = 0;
	unsigned loop_depth_ = 0;
	unsigned unroll_depth_ = 0;	// trips run round, when unrolling
};

} // namespace prove

#endif
