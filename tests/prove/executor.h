/* SPDX-License-Identifier: ISC */
// executor.h: runs the object's code symbolically over every path, loops
// by induction, and checks the contract on each path as it goes.
//
// A path is a symbolic State.  Branches fork it when both ways are
// possible on its facts.  A loop head (found from the control-flow graph:
// the target of an edge that closes a cycle) is not run round: the path
// that reaches it becomes the base of an induction.  The executor finds
// what each register does in one trip, from a trip run on unknown values;
// it then states the loop's invariant at a trip count t (every register
// as on entry, or entry plus stride * t, or unknown; the position k
// reached, entry plus d * t, with every position below k equal and
// non-zero, and k <= n or k < n), checks it on entry, and runs one trip
// from the head in that state, checking the invariant at t + 1 on every
// path that comes back.  The paths that leave the loop go on from there.
#ifndef PROVE_EXECUTOR_H
#define PROVE_EXECUTOR_H

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "contract.h"
#include "decode.h"
#include "report.h"
#include "semantics.h"
#include "smt.h"
#include "state.h"

namespace prove {

// The state components an invariant speaks of.
enum : int { kGpr = 0, kLr = 32, kCtr = 33, kCr = 34, kSo = 66, kOv = 67,
	     kCa = 68, kComps = 69 };

struct LoopFrame {
	Loc head;		// where the induction cuts the loop
	Loc orig;		// the loop's head in the control-flow graph
	const std::set<Loc> *body = nullptr;
	z3::expr t;		// the trip count, BV32
	unsigned d = 0;		// positions per trip
	unsigned ahead = 0;	// the bound: k + ahead <= n
	unsigned slack1 = 0, slack2 = 0; // s1, s2 read below k + slack
	std::vector<int> kind;	// per component: 0 as on entry, 1 stride, 2 unknown
	std::vector<int64_t> stride;
	const State *entry = nullptr;
	const State *head_state = nullptr;
	explicit LoopFrame(z3::context &c) : t(c) {}
};

class Executor {
public:
	Executor(const Object &obj, int entry_symbol, Smt &smt, Inputs &in,
		 const Decoder &dec);
	Outcome run();

private:
	struct Collector;
	struct Discovery;
	struct StepEnv;
	friend struct StepEnv;

	// The static control-flow graph and its loops.
	void build_cfg();
	const Insn &insn(const Loc &l);

	void explore(std::vector<State> work, Collector &col, LoopFrame *frame);
	void step(State s, std::vector<State> &out, Collector &col,
		  Discovery *disc);
	void branch(const Insn &in, State s, std::vector<State> &out,
		    Collector &col, Discovery *disc);
	void go_dynamic(const Insn &in, State s, const z3::expr &target,
			std::vector<State> &out, Collector &col, Discovery *disc);
	void outside_call(const Insn &in, State &s, const std::string &sym,
			  Collector &col);
	void returned(State &s, Collector &col);
	void check_no_call(const Insn &in, const State &s, Collector &col);

	// Memory, as the semantics reach it.
	z3::expr load(State &s, const Insn &in, const z3::expr &ea, unsigned w,
		      Collector &col, Discovery *disc);
	void store(State &s, const Insn &in, const z3::expr &ea, unsigned w,
		   const z3::expr &v, bool sp_update, Collector &col,
		   Discovery *disc);
	z3::expr string_read(State &s, const Insn &in, int which, int64_t c,
			     const z3::expr &ea, unsigned w, Collector &col);
	bool in_frame(const State &s, const z3::expr &ea, unsigned w,
		      int32_t low);
	z3::expr object_read(State &s, const Insn &in, int sec,
			     const z3::expr &ea, unsigned w, Collector &col);
	z3::expr reloc_value(int sec, const Reloc &r);
	z3::expr field16(const Insn &in);

	// Loops.
	struct Attempt;
	void prove_loop(State s0, Collector &col, std::vector<State> &work);
	bool try_loop(const State &s0, const Loc &orig, Attempt &a);
	std::vector<Loc> cut_points(const Loc &head);
	Discovery discover(const State &s0, const Loc &head,
			   const std::set<Loc> &body, const Loc &orig);
	void close_trip(State &s, LoopFrame &f, Collector &col);

	// Findings and stopped paths.
	void fail(Collector &col, Prop p, const Insn &in, const std::string &what,
		  const State &s, const z3::expr &bad, bool close = false,
		  std::function<std::vector<std::string>(const Witness::Example &)>
			  more = nullptr);
	void stop(Collector &col, const State &s, const std::string &why);

	z3::expr fresh(const std::string &what, unsigned bits);
	z3::expr fresh_bool(const std::string &what);
	z3::expr &comp(State &s, int i);
	z3::expr comp(const State &s, int i) { return comp(const_cast<State &>(s), i); }
	static std::string comp_name(int i);
	static std::string comp_list(const std::vector<int> &v);
	z3::expr address_of(const Loc &l) const;
	std::string where(const Loc &l) const;
	std::string where(const Insn &in) const;

	const Object &obj_;
	Smt &smt_;
	Inputs &in_;
	const Decoder &dec_;
	Contract k_;
	Witness wit_;
	z3::context &c_;
	Loc entry_;
	std::map<Loc, Insn> insns_;
	std::set<Loc> heads_;
	std::map<Loc, std::vector<Loc>> succs_;
	std::map<Loc, std::set<Loc>> bodies_;
	std::vector<int> readable_;	// sections the routine may load from
	unsigned fresh_count_ = 0;
	unsigned loop_count_ = 0;
	unsigned loop_depth_ = 0;
};

} // namespace prove

#endif
