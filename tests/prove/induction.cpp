/* SPDX-License-Identifier: ISC */
// induction.cpp: loops, proved by induction over their trips.
//
// When a path reaches a loop head:
//   1. one trip is run from unknown values (discover), to see what each
//      register and bit does: stays, moves by a constant stride, or
//      neither;
//   2. a candidate invariant at trip count t is stated: each moving
//      component is its entry value plus stride * t, each staying one as
//      on entry, the rest fresh, and the checkers' parts (the contract's
//      position in the strings) as their candidate says;
//   3. it must hold on entry (base) and, after one trip from the head in
//      that state, on every path that comes back, at t + 1 (close_trip),
//      with every property checked on the way;
//   4. the first candidate that holds with no finding is taken, else the
//      first that holds, with its findings.  The paths that leave the
//      loop go on from the head's state, so they stand for every trip.
// If no candidate holds at the head, the loop's first trips are run round
// from the entry, one, then two, up to kUnrollTrips: a property they break
// is a fault of the routine, shown with its input, and the loop is not
// proved.  If they break none, the induction is tried at the nearest
// other places of the loop that every cycle passes through (a rotated
// loop's head may sit where a comparison is half done).
#include <algorithm>
#include <deque>

#include "induction.h"
#include "report.h"

namespace prove {

namespace {

constexpr unsigned kMaxLoopDepth = 16;
// How many places of a loop besides its head the induction is tried at,
// nearest the head first: a rotated loop needs one or two.
constexpr size_t kMaxCuts = 2;
// How many trips of each loop are run round when its induction fails.
constexpr unsigned kUnrollTrips = 8;

std::string signed_offset(int64_t v)
{
	return v < 0 ? " - " + std::to_string(-v) : " + " + std::to_string(v);
}

// E with the variable V set to 0.
z3::expr with_zero(z3::expr e, const z3::expr &v)
{
	z3::expr_vector from(v.ctx()), to(v.ctx());
	from.push_back(v);
	to.push_back(v.ctx().bv_val(0, v.get_sort().bv_size()));
	return e.substitute(from, to).simplify();
}

} // namespace

// One attempt at a loop's induction: what it found, and the paths that
// leave the loop, to go on from.
struct Engine::Attempt {
	LoopResult lr;
	Collector col;
	std::vector<State> exits;
	std::vector<Stop> stops;
};

// One candidate invariant, tried.
struct Engine::Trial {
	std::string name;
	bool base = true, inductive = false;
	std::string why;
	Collector col;
	std::vector<State> exits;
	std::vector<std::string> invariant;
};

// The checks at the end of a trip: the first that breaks comes with an
// input that breaks it.
struct Engine::TripNeed : Need {
	TripNeed(Engine &x, const State &s, Collector &col, const Insn &from, bool show)
	    : x(x), s(s), col(col), from(from), show(show) {}
	Engine &x;
	const State &s;
	Collector &col;
	const Insn &from;
	bool show;	// with an input for the first check that breaks
	bool require(const z3::expr &cond, const std::string &what) override
	{
		if (x.smt_.valid(s.path, cond))
			return true;
		std::string why = what + " after the trip through " + x.where(from);
		if (show && col.not_inductive.empty())
			if (auto ex = x.contract_.example(s, !cond, false))
				for (auto &l : ex->lines)
					why += "; " + l;
		col.not_inductive.push_back(why);
		return false;
	}
	void broken(const std::string &what) override { col.not_inductive.push_back(what); }
	bool any() const override { return !col.not_inductive.empty(); }
};

Generalization Engine::discover(const State &s0, const Loc &head, const std::set<Loc> &body,
				const Loc &orig, std::string &problem)
{
	// The first pass runs a trip from unknown values: what moves by a
	// constant, what stays.  Each further pass starts the trip from what
	// the last one found (what moves as on entry plus its stride times a
	// trip count tg, what stays as on entry, the rest unknown), so that a
	// register that takes another's value (mr r10,r7) shows its stride
	// too; until a pass finds what the one before it did.
	using K = Generalization::Kind;
	z3::expr tg = fresh("tg", 32);
	Generalization g;
	g.kind.assign(kComponents, K::Unknown);
	g.stride.assign(kComponents, 0);
	Generalization found = g;
	for (int pass = 0; pass < 4; pass++) {
		State gs = s0;
		std::vector<z3::expr> at_head;
		for (int i = 0; i < kComponents; i++) {
			z3::expr &x = component(gs, i);
			if (pass == 0 || g.kind[i] == K::Unknown)
				x = x.is_bool() ? fresh_bool(component_name(i) + " at head")
						: fresh(component_name(i) + " at head", 32);
			else if (g.kind[i] == K::Strided)
				x = (x + c_.bv_val(int32_t(g.stride[i]), 32) * tg).simplify();
			at_head.push_back(x);
		}
		gs.path.clear();
		gs.loop = nullptr;
		gs.entering = true;
		gs.steps = 0;
		std::vector<std::optional<K>> kind(kComponents);
		std::vector<int64_t> stride(kComponents, 0);
		unsigned back = 0, steps = 0;
		Collector scratch;
		std::vector<State> work{gs};
		while (!work.empty() && scratch.problem.empty()) {
			State s = std::move(work.back());
			work.pop_back();
			if (!body.count(s.pc))
				continue; // it leaves the loop
			if (s.pc == head && !s.entering) {
				back++;
				for (int i = 0; i < kComponents; i++) {
					z3::expr now = component(s, i).simplify();
					K k = K::Unknown;
					int64_t st = 0;
					if (z3::eq(now, at_head[i])) {
						k = K::Same;
					} else if (!now.is_bool()) {
						// pass 0: now - head is a constant; later:
						// now is entry + st * (tg + 1).
						z3::expr base = pass == 0 ? at_head[i]
									  : component(const_cast<State &>(s0), i);
						z3::expr diff = (now - base).simplify();
						z3::expr at0 = pass == 0 ? diff : with_zero(diff, tg);
						uint64_t v;
						if (Smt::numeral(at0, v)) {
							st = int32_t(uint32_t(v));
							bool linear = pass == 0 ||
								      smt_.valid({}, diff == c_.bv_val(int32_t(st), 32) *
												    (tg + c_.bv_val(1, 32)));
							if (linear)
								k = st ? K::Strided : K::Same;
						}
					}
					if (!kind[i]) {
						kind[i] = k;
						stride[i] = st;
					} else if (*kind[i] != k || stride[i] != st) {
						kind[i] = K::Unknown;
					}
				}
				continue;
			}
			if (cfg_.is_head(s.pc) && !s.entering && s.pc != orig) {
				scratch.problem = "a loop at " + where(s.pc) +
						  " inside it: nested loops are not modelled";
				break;
			}
			s.entering = false;
			if (++steps > kMaxTripSteps) {
				scratch.problem = "more than " + std::to_string(kMaxTripSteps) +
						  " instructions run in one trip";
				break;
			}
			step(std::move(s), work, scratch, true);
		}
		Generalization p;
		for (int i = 0; i < kComponents; i++) {
			p.kind.push_back(kind[i].value_or(K::Unknown));
			p.stride.push_back(stride[i]);
		}
		if (!scratch.problem.empty() || !back) {
			if (pass == 0)
				problem = scratch.problem.empty() ? "no trip comes back to the head"
								  : scratch.problem;
			return found;
		}
		bool same = p.kind == g.kind && p.stride == g.stride;
		g = p;
		found = p;
		if (pass > 0 && same)
			break;
	}
	return found;
}

bool Engine::try_loop(const State &s0, const Loc &orig, Attempt &a)
{
	using K = Generalization::Kind;
	Loc head = s0.pc;
	const std::set<Loc> &body = cfg_.body(orig);
	LoopResult &lr = a.lr;
	lr.head = head;
	lr.orig = orig;
	lr.from = s0.last;
	auto give_up = [&](std::vector<std::string> why) {
		lr.ok = false;
		lr.verdict = "no invariant proved";
		lr.details = why;
		a.stops.push_back({Stop::Kind::NoInvariant,
				   "the loop at " + where(orig) + " (no invariant proved)"});
		return false;
	};

	std::string problem;
	Generalization g = discover(s0, head, body, orig, problem);
	if (!problem.empty())
		return give_up({problem});

	// Each checker's part of the invariant; the first leads the search.
	std::vector<std::unique_ptr<LoopPart>> owned;
	for (Checker *k : checkers_) {
		std::string why;
		if (auto p = k->loop(s0, g, why))
			owned.push_back(std::move(p));
		else if (!why.empty())
			return give_up({why});
	}
	std::vector<LoopPart *> parts;
	for (auto &p : owned)
		parts.push_back(p.get());
	for (size_t i = 1; i < parts.size(); i++)
		if (!parts[i]->next(nullptr))
			return give_up({"no invariant for " + parts[i]->name()});

	z3::expr t = c_.bv_const(("t" + std::to_string(++loop_count_)).c_str(), 32);
	std::deque<Trial> trials; // stable: the search keeps pointers into it
	Trial *pick = nullptr;
	TrialResult last;
	bool any = false;
	while (!pick && !parts.empty() && parts[0]->next(any ? &last : nullptr)) {
		any = true;
		trials.emplace_back();
		Trial &tr = trials.back();
		tr.name = parts[0]->name();
		std::optional<std::string> refuted;
		for (LoopPart *p : parts)
			if (!refuted)
				refuted = p->refuted(s0);
		if (refuted) {
			tr.base = false;
			tr.why = *refuted;
			last = TrialResult{};
			continue;
		}
		LoopFrame f(c_);
		f.head = head;
		f.orig = orig;
		f.body = &body;
		f.t = t;
		f.g = g;
		f.parts = parts;
		f.entry = &s0;
		// The reasons of the first candidate are printed when the loop
		// is not proved: only its first broken check gets an input.
		f.show = trials.size() == 1;

		State h = s0;
		for (int i = 0; i < kComponents; i++) {
			z3::expr &x = component(h, i);
			if (g.kind[i] == K::Strided)
				x = (x + c_.bv_val(int32_t(g.stride[i]), 32) * t).simplify();
			else if (g.kind[i] == K::Unknown)
				x = x.is_bool() ? fresh_bool(component_name(i) + "@" + t.to_string())
						: fresh(component_name(i) + "@" + t.to_string(), 32);
		}
		for (LoopPart *p : parts)
			p->head(h, t);
		h.trips.push_back(t);
		h.loop = &f;
		h.entering = true;
		h.steps = 0;
		f.head_state = &h;
		explore({h}, tr.col, &f);
		tr.exits = std::move(tr.col.exits);
		tr.inductive = tr.col.not_inductive.empty() && tr.col.stops.empty();
		if (!tr.inductive)
			tr.why = !tr.col.stops.empty() ? tr.col.stops.front().why
						       : tr.col.not_inductive.front();

		// The invariant, for the report.
		for (LoopPart *p : parts)
			for (auto &l : p->describe(h, false))
				tr.invariant.push_back(l);
		std::string moves;
		std::vector<int> same, lost;
		for (int i = 0; i < kComponents; i++) {
			if (g.kind[i] == K::Strided)
				moves += (moves.empty() ? "" : ", ") + component_name(i) + " = " +
					 pretty(component(h, i));
			else
				(g.kind[i] == K::Same ? same : lost).push_back(i);
		}
		tr.invariant.push_back("moving: " + moves);
		tr.invariant.push_back("as on entry: " + component_list(same) +
				       (s0.mem.empty() ? "" : ", memory"));
		tr.invariant.push_back("unknown at the head: " + component_list(lost));
		for (LoopPart *p : parts)
			for (auto &l : p->describe(h, true))
				tr.invariant.push_back(l);

		last.base = true;
		last.inductive = tr.inductive;
		last.findings = !tr.col.findings.empty();
		if (tr.inductive && tr.col.findings.empty())
			pick = &tr;
	}
	if (!pick)
		for (Trial &tr : trials)
			if (tr.inductive) {
				pick = &tr;
				break;
			}
	if (!pick) {
		std::vector<std::string> why;
		for (Trial &tr : trials)
			why.push_back(tr.name + ": " + tr.why);
		if (trials.empty())
			why.push_back(parts.empty() ? "no checker states a position for it"
						    : parts[0]->name());
		// What stopped the first trial's paths, and what its trip broke.
		for (Trial &tr : trials)
			if (tr.base) {
				for (auto &st : tr.col.stops)
					if (st.kind != Stop::Kind::NoInvariant)
						a.stops.push_back(st);
				for (auto &n : tr.col.not_inductive)
					why.push_back(n);
				break;
			}
		return give_up(why);
	}
	lr.ok = true;
	lr.verdict = "the invariant holds on entry and after one trip";
	lr.details = pick->invariant;
	a.col.merge(pick->col);
	for (State &e : pick->exits) {
		e.loop = nullptr;
		e.entering = false;
		a.exits.push_back(std::move(e));
	}
	return true;
}

void Engine::prove_loop(State s0, Collector &col, std::vector<State> &work)
{
	Loc head = s0.pc;
	struct Depth {
		unsigned &d;
		explicit Depth(unsigned &d) : d(d) { d++; }
		~Depth() { d--; }
	} depth(loop_depth_);
	auto accept = [&](Attempt &a) {
		col.loops.push_back(a.lr);
		col.merge(a.col);
		for (State &e : a.exits)
			work.push_back(std::move(e));
	};
	Attempt first;
	if (loop_depth_ > kMaxLoopDepth) {
		first.lr.head = first.lr.orig = head;
		first.lr.from = s0.last;
		first.lr.verdict = "no invariant proved";
		first.lr.details = {"loops entered from loops more than " +
				    std::to_string(kMaxLoopDepth) + " deep"};
		col.loops.push_back(first.lr);
		stop(col, Stop::Kind::NoInvariant, "the loop at " + where(head) + " (no invariant proved)");
		return;
	}
	if (try_loop(s0, head, first)) {
		accept(first);
		return;
	}
	// A property that breaks on the first trips, run round from the
	// entry, is a fault of the routine: no other cut proves the loop.
	if (unroll(s0, first)) {
		col.loops.push_back(first.lr);
		col.stops.insert(col.stops.end(), first.stops.begin(), first.stops.end());
		col.merge(first.col);
		return;
	}
	const std::set<Loc> &body = cfg_.body(head);
	std::vector<Loc> cuts = cfg_.cut_points(head);
	if (cuts.size() > kMaxCuts)
		cuts.resize(kMaxCuts);
	for (const Loc &c : cuts) {
		// The first pass from the head to the cut runs as any path does.
		Collector pre;
		Into into(findings_, &pre);
		std::vector<State> todo{s0}, at_cut, left;
		todo.back().entering = true;
		while (!todo.empty() && pre.stops.empty()) {
			State s = std::move(todo.back());
			todo.pop_back();
			if (!s.entering && s.pc == c)
				at_cut.push_back(std::move(s));
			else if (!body.count(s.pc))
				left.push_back(std::move(s));
			else {
				s.entering = false;
				step(std::move(s), todo, pre, false);
			}
		}
		if (!pre.stops.empty() || at_cut.empty())
			continue;
		std::vector<Attempt> as(at_cut.size());
		bool all = true;
		for (size_t i = 0; i < at_cut.size() && all; i++)
			all = try_loop(at_cut[i], head, as[i]);
		if (!all)
			continue;
		col.merge(pre);
		for (Attempt &a : as)
			accept(a);
		for (State &s : left)
			work.push_back(std::move(s));
		return;
	}
	// No place of the loop proves: what the head's attempt found.
	col.loops.push_back(first.lr);
	col.stops.insert(col.stops.end(), first.stops.begin(), first.stops.end());
}

bool Engine::unroll(const State &s0, Attempt &a)
{
	// One trip, then two, then four...: the first depth at which a
	// property breaks, so that its input is as short as can be.
	Collector u;
	unsigned depth = 1;
	for (; depth <= kUnrollTrips && u.findings.empty(); depth *= 2) {
		u = Collector();
		unsigned was = unroll_depth_;
		unroll_depth_ = depth;
		State s = s0;
		s.entering = true;
		s.unrolled[s0.pc] = 1;
		explore({s}, u, nullptr);
		unroll_depth_ = was;
	}
	// Only what fails is kept: a path run past the bound proves nothing.
	std::string trips = std::to_string(depth / 2) + (depth / 2 == 1 ? " trip" : " trips");
	if (u.findings.empty()) {
		a.lr.details.push_back("its first " + trips +
				       ", run round from the entry, break no property");
		return false;
	}
	a.lr.details.push_back("its first " + trips +
			       ", run round from the entry, break the properties below");
	for (Finding &f : u.findings)
		if (a.col.seen.insert(std::string(f.prop->title) + "\n" + f.what).second)
			a.col.findings.push_back(f);
	return true;
}

void Engine::close_trip(State &s, LoopFrame &f, Collector &col)
{
	using K = Generalization::Kind;
	const State &h = *f.head_state;
	const State &e = *f.entry;
	z3::expr t1 = f.t + c_.bv_val(1, 32);
	const Insn &from = cfg_.insn(s.last);
	TripNeed need(*this, s, col, from, f.show);
	for (int i = 0; i < kComponents; i++) {
		z3::expr now = component(s, i);
		if (f.g.kind[i] == K::Same)
			need.require(now == component(const_cast<State &>(h), i),
				     component_name(i) + " is not as at the head");
		else if (f.g.kind[i] == K::Strided) {
			z3::expr at_entry = component(const_cast<State &>(e), i);
			need.require(now == at_entry + c_.bv_val(int32_t(f.g.stride[i]), 32) * t1,
				     component_name(i) + " is not " + pretty(at_entry) +
					     signed_offset(f.g.stride[i]) + "*(" + f.t.to_string() + " + 1)");
		}
	}
	if (s.mem.size() != h.mem.size())
		need.broken("the trip through " + where(from) + " changed memory");
	if (s.calls != h.calls)
		need.broken("the trip through " + where(from) + " made a call");
	for (LoopPart *p : f.parts)
		p->close(s, h, need);
}

} // namespace prove
