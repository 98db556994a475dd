/* SPDX-License-Identifier: ISC */
// engine.cpp: paths, forks, calls, returns and memory.
#include "engine.h"

#include <algorithm>
#include <sstream>

#include "abi.h"
#include "induction.h"

namespace prove {

namespace {

// A path runs at most this many instructions between loop heads: the
// graph is acyclic once its loop heads are cut, so only code the graph
// does not show (a computed jump) can reach it, and the path then stops.
constexpr unsigned kMaxSteps = 20000;

} // namespace

const Property Engine::kDecode{"decode", "decode: every instruction reached is modelled"};

// Gives execute its way to memory, relocated fields and new unknowns. It carries the collector and
// the mode of the current step, so the instruction semantics need not know about either.
struct Engine::StepEnv : Env {
	StepEnv(Engine &x, Collector &col, bool discovering)
	    : x(x), col(col), discovering(discovering) {}
	Engine &x;
	Collector &col;
	bool discovering;
	z3::expr field16(const Insn &in) override { return x.field16(in); }
	z3::expr load(State &s, const Insn &in, const z3::expr &ea, unsigned w) override
	{
		return x.load(s, in, ea, w, discovering);
	}
	void store(State &s, const Insn &in, const z3::expr &ea, unsigned w,
		   const z3::expr &v, bool sp_update) override
	{
		x.store(s, in, ea, w, v, sp_update, col, discovering);
	}
	z3::expr fresh(const std::string &what, unsigned bits) override
	{
		return x.fresh(what, bits);
	}
	z3::expr address(const Loc &l) override { return x.address_of(l); }
};

// ---------------------------------------------------------------------------
// Setting up

Engine::Engine(const Object &obj, int sym, Smt &smt, Inputs &in, const Decoder &dec,
	       Contract &contract, std::vector<Checker *> others)
    : obj_(obj), smt_(smt), in_(in), contract_(contract), c_(in.c),
      entry_{obj.symbols[sym].section, obj.symbols[sym].value}, cfg_(obj, dec, entry_)
{
	// The contract goes first, which gives its answer priority in load. Slots follow this order,
	// and run fills State::data in the same order, so a slot finds its checker's own data.
	checkers_.push_back(&contract);
	checkers_.insert(checkers_.end(), others.begin(), others.end());
	for (size_t i = 0; i < checkers_.size(); i++)
		checkers_[i]->slot = int(i);
	for (size_t i = 0; i < obj.sections.size(); i++) {
		const Section &sec = obj.sections[i];
		// Constant data: read-only sections, and .got2, which only the
		// dynamic linker writes.  Writable data would be state the
		// routine keeps, which it must not have.
		if (sec.alloc() && !sec.exec() && sec.type != SHT_NOBITS &&
		    (!sec.write() || sec.name == ".got2"))
			readable_.push_back(int(i));
	}
	// Attached last, when slots and readable_ are already set.
	for (Checker *k : checkers_)
		k->attach(*this);
}

std::string Engine::fresh_name(const std::string &what)
{
	// The counter keeps names such as "loaded!7" distinct. Two solver constants with the same name
	// and sort are one variable, which would tie unrelated unknowns together.
	return what + "!" + std::to_string(++fresh_count_);
}

z3::expr Engine::fresh(const std::string &what, unsigned bits)
{
	return c_.bv_const(fresh_name(what).c_str(), bits);
}

z3::expr Engine::fresh_bool(const std::string &what)
{
	return c_.bool_const(fresh_name(what).c_str());
}

z3::expr &Engine::component(State &s, int i)
{
	// One flat numbering covers the registers: 0-31 the GPRs, 32 lr, 33 ctr, 34-65 the CR bits,
	// then so, ov and ca at 66 to 68. Index 46 is cr[12], which component_name calls cr3.lt.
	// component_name and component_list depend on the same layout.
	if (i < 32)
		return s.r[i];
	if (i == 32)
		return s.lr;
	if (i == 33)
		return s.ctr;
	if (i < 66)
		return s.cr[i - 34];
	if (i == 66)
		return s.so;
	if (i == 67)
		return s.ov;
	return s.ca;
}

std::string Engine::component_name(int i)
{
	if (i < 32)
		return "r" + std::to_string(i);
	if (i == 32)
		return "lr";
	if (i == 33)
		return "ctr";
	if (i < 66) {
		static const char *const bits[] = {"lt", "gt", "eq", "so"};
		int b = i - 34;
		return "cr" + std::to_string(b / 4) + "." + bits[b % 4];
	}
	return i == 66 ? "so" : i == 67 ? "ov" : "ca";
}

// A list of components, runs of registers and whole CR fields folded:
// "r0-r3 r11-r31 lr cr1-cr6 cr7.eq".
std::string Engine::component_list(const std::vector<int> &v)
{
	std::set<int> in(v.begin(), v.end());
	std::vector<std::string> out;
	// Folds neighbours into ranges: 0, 1, 2 and 5 with prefix "r" become "r0-r2" and "r5".
	auto run = [&](int to, const std::string &prefix, auto has) {
		for (int i = 0; i < to;) {
			if (!has(i)) {
				i++;
				continue;
			}
			int j = i;
			while (j + 1 < to && has(j + 1))
				j++;
			std::string a = prefix + std::to_string(i);
			out.push_back(j == i ? a : a + "-" + prefix + std::to_string(j));
			i = j + 1;
		}
	};
	run(32, "r", [&](int i) { return in.count(i) > 0; });
	if (in.count(32))
		out.push_back("lr");
	if (in.count(33))
		out.push_back("ctr");
	// A CR field is folded only when all four of its bits are present. The bits of a partial field
	// are listed singly after the whole ones.
	auto whole = [&](int f) {
		for (int b = 0; b < 4; b++)
			if (!in.count(34 + 4 * f + b))
				return false;
		return true;
	};
	run(8, "cr", whole);
	for (int f = 0; f < 8; f++)
		if (!whole(f))
			for (int b = 0; b < 4; b++)
				if (in.count(34 + 4 * f + b))
					out.push_back(component_name(34 + 4 * f + b));
	for (int i : {66, 67, 68})
		if (in.count(i))
			out.push_back(component_name(i));
	std::string s;
	for (auto &x : out)
		s += (s.empty() ? "" : " ") + x;
	return s.empty() ? "none" : s;
}

z3::expr Engine::address_of(const Loc &l) const
{
	return in_.base.at(l.sec) + c_.bv_val(l.off, 32);
}

std::string Engine::where(const Insn &in) const
{
	return obj_.place(in.at) + " (" + in.text + ")";
}

// ---------------------------------------------------------------------------
// Running paths

Outcome Engine::run()
{
	State s(c_);
	s.pc = entry_;
	s.last = entry_;
	s.r = in_.gpr;
	s.cr = in_.cr;
	s.lr = in_.ret;
	s.ctr = in_.ctr;
	s.so = in_.so;
	s.ov = in_.ov;
	s.ca = in_.ca;
	// The path condition starts from the assumptions, so solver questions about this path and its
	// forks take them into account.
	s.path = in_.assumptions;
	for (Checker *k : checkers_)
		s.data.emplace_back(k->start());

	Collector top;
	// Every instruction the graph reaches must be modelled, wherever it
	// stands: on a path the search takes, in a loop's body, or on a way
	// no input takes.
	for (auto &kv : cfg_.succs()) {
		const Insn &in = cfg_.insn(kv.first);
		// This records the stop without ending the run: the exploration below still goes ahead and
		// can report findings elsewhere.
		if (in.op == Op::Unknown)
			stop(top, Stop::Kind::Unmodelled, where(in) + ": " + in.why);
	}
	// A null frame means the search is not confined to a loop body.
	explore({s}, top, nullptr);

	// The counterexamples of what the report shows: the first few
	// findings of each property.
	Outcome o;
	std::map<const Property *, unsigned> shown;
	// Examples cost solver time, so they are made only for findings within the limit. Clearing the
	// function afterwards releases the state it captured.
	for (Finding &f : top.findings)
		if (f.example && shown[f.prop]++ < kShownFindings) {
			f.example(f);
			f.example = nullptr;
		}
	o.findings = std::move(top.findings);
	o.loops = std::move(top.loops);
	o.stops = std::move(top.stops);
	o.executed = std::move(top.executed);
	o.returns = top.returns;
	return o;
}

void Engine::explore(std::vector<State> work, Collector &col, LoopFrame *frame)
{
	// fail takes no collector and writes through findings_, so that has to point at the collector
	// of this exploration.
	Into into(findings_, &col);
	unsigned steps = 0;
	while (!work.empty()) {
		// Taking from the back makes the search depth-first. jump pushes the fall-through side
		// first, so the taken side runs first.
		State s = std::move(work.back());
		work.pop_back();
		// The state has left the loop body. It is set aside for the caller to carry on from, not
		// run any further here.
		if (frame && !frame->body->count(s.pc)) {
			s.loop = nullptr;
			col.exits.push_back(std::move(s));
			continue;
		}
		bool own = frame && s.pc == frame->head;
		// A state arriving at a head is caught here unless entering is set. That flag lets it
		// through once; without it an unrolled state would be caught again at the same head before
		// running an instruction.
		if ((own || cfg_.is_head(s.pc)) && !s.entering &&
		    !(frame && !own && s.pc == frame->orig)) {
			if (own) {
				// Coming back to the frame's own head completes one trip, so the state is judged
				// there and not continued.
				close_trip(s, *frame, col);
				continue;
			}
			if (frame) {
				stop(col, Stop::Kind::NoInvariant,
				     "a loop at " + where(s.pc) + " inside the loop at " +
					     where(frame->head) + ": nested loops are not modelled");
				continue;
			}
			if (unroll_depth_) {
				// Unrolling a loop that was not proved: its trips run
				// round, up to a bound, to find what fails on them.
				if (++s.unrolled[s.pc] > unroll_depth_)
					continue;
				s.entering = true;
				work.push_back(std::move(s));
				continue;
			}
			prove_loop(std::move(s), col, work);
			continue;
		}
		// Cleared once past the head, so that the next arrival at a head is noticed.
		s.entering = false;
		if (frame && !col.not_inductive.empty())
			return; // the candidate invariant is not kept: no use going on
		// steps counts instructions over all the paths this call explores, whereas s.steps follows
		// a single path.
		if (frame && ++steps > kMaxTripSteps) {
			stop(col, Stop::Kind::Unresolved,
			     "more than " + std::to_string(kMaxTripSteps) +
				     " instructions run in one trip of the loop at " + where(frame->head));
			return;
		}
		step(std::move(s), work, col, false);
	}
}

void Engine::stop(Collector &col, Stop::Kind k, const std::string &why)
{
	col.stops.push_back({k, why});
}

void Engine::step(State s, std::vector<State> &out, Collector &col, bool discovering)
{
	const Insn &in = cfg_.insn(s.pc);
	if (!discovering)
		col.executed.insert(s.pc);
	auto cannot = [&](Stop::Kind k, const std::string &why) {
		if (discovering)
			col.problem = why;
		else
			stop(col, k, why);
	};
	if (++s.steps > kMaxSteps) {
		cannot(Stop::Kind::Unresolved,
		       where(in) + ": a path longer than " + std::to_string(kMaxSteps) + " instructions");
		return;
	}
	s.last = s.pc;
	z3::expr r1 = s.r[1];
	// Copies are needed because execute overwrites the state, and the code below compares old and
	// new to see which registers changed.
	std::vector<z3::expr> before = s.r;
	StepEnv env(*this, col, discovering);
	Effect e = execute(in, s, env);
	if (e.kind == Effect::Kind::Unmodelled) {
		cannot(Stop::Kind::Unmodelled, where(in) + ": " + e.why);
		return;
	}
	// A load or store made through env may have set the problem while execute ran.
	if (!col.problem.empty())
		return;
	if (e.kind == Effect::Kind::Branch) {
		jump(in, std::move(s), e, out, col, discovering);
		return;
	}
	if (!discovering && in.reloc && obj_.symbols[in.reloc->symbol].section >= 0) {
		// A relocated immediate makes an address in pieces (the high
		// half adjusted, then the low half): when the whole is one
		// place in the section it refers to, say so, so that what is
		// loaded through it is found without the solver taking the
		// pieces apart again.
		const z3::expr &b = in_.base.at(obj_.symbols[in.reloc->symbol].section);
		// The structural comparison spares the solver a question for each unchanged register. A
		// register built from two halves becomes, for example, base + 0x12348.
		for (unsigned r = 0; r < 32; r++)
			if (!z3::eq(s.r[r], before[r]))
				if (auto o = smt_.constant(s.path, s.r[r] - b))
					s.r[r] = (b + c_.bv_val(*o, 32)).simplify();
	}
	if (!discovering && !z3::eq(s.r[1], r1)) {
		// The frame is always a known distance below the caller's
		// stack pointer: that is what every frame check measures from.
		auto o = smt_.constant(s.path, s.r[1] - in_.sp);
		if (!o) {
			stop(col, Stop::Kind::Unresolved,
			     where(in) + ": r1 is no longer a fixed offset from the caller's stack pointer");
			return;
		}
		// The 32-bit difference is read as signed: 0xfffffff0 becomes -16. It is set before the
		// checkers are told, so they see the new frame.
		s.sp_off = int32_t(uint32_t(*o));
		for (Checker *k : checkers_)
			k->stack_moved(s, in);
	}
	s.pc.off += 4;
	out.push_back(std::move(s));
}

void Engine::jump(const Insn &in, State s, const Effect &e, std::vector<State> &out,
		  Collector &col, bool discovering)
{
	auto cannot = [&](const std::string &why) {
		if (discovering)
			col.problem = where(in) + ": " + why;
		else
			stop(col, Stop::Kind::Unresolved, where(in) + ": " + why);
	};
	const z3::expr &cond = *e.cond;
	const Jump &j = *e.jump;
	bool can_take, can_fall;
	// Without the solver, only a condition that is literally true or false rules out a side.
	// Otherwise both are followed, which may include ways no input takes.
	if (discovering) {
		can_take = !cond.is_false();
		can_fall = !cond.is_true();
	} else {
		can_take = smt_.possible(s.path, cond);
		can_fall = !cond.is_true() && smt_.possible(s.path, !cond);
		// Checkers hear of a fork only when both sides can happen, and before either side's
		// condition joins the path.
		if (can_take && can_fall)
			for (Checker *k : checkers_)
				k->fork(s, in, cond);
	}
	if (can_fall) {
		// A copy, because s itself goes on to become the taken side.
		State f = s;
		f.path.push_back(!cond);
		f.pc.off += 4;
		out.push_back(std::move(f));
	}
	if (!can_take)
		return;
	if (!cond.is_true())
		s.path.push_back(cond);

	Loc next{s.pc.sec, s.pc.off + 4};
	switch (j.to) {
	case Jump::To::Register:
		if (j.link) {
			cannot("an indirect call (not modelled)");
			return;
		}
		if (discovering)
			return; // unknown values place no target: the path leaves the trip
		go_to(in, std::move(s), j.address, out, col);
		return;
	case Jump::To::Place:
		// A linking branch to the very next instruction is a common way to read the current
		// address, so it is followed as a plain jump and the checkers see no call.
		if (j.link && j.place != next) {
			// A call of a function of the object: followed, as linked.
			if (discovering) {
				col.problem = where(in) + ": a call inside the loop";
				return;
			}
			Call c{Call::Kind::Local, j.place, ""};
			for (Checker *k : checkers_)
				k->call(s, in, c);
		}
		// No call stack is kept: the callee's return is an ordinary register branch, which go_to
		// resolves to a place in the object.
		s.pc = j.place;
		out.push_back(std::move(s));
		return;
	case Jump::To::Outside:
		if (!j.link) {
			cannot("a tail call of the outside function " + j.symbol + " (not modelled)");
			return;
		}
		if (discovering) {
			col.problem = where(in) + ": a call inside the loop";
			return;
		}
		// There is no body to follow, so the callee's effects are applied to the state and the
		// path resumes after the call.
		outside_call(in, s, j.symbol);
		s.pc = next;
		out.push_back(std::move(s));
		return;
	}
}

void Engine::go_to(const Insn &in, State s, const z3::expr &target, std::vector<State> &out,
		   Collector &col)
{
	// The entry LR, its low bits cleared: the return address, which is
	// word-aligned by assumption, so the solver need not be asked.
	bool entry_lr = z3::eq(target, (in_.ret & c_.bv_val(~3u, 32)).simplify());
	// The solver is asked only when the two expressions differ in form. A returned state is not
	// pushed to out, so its path ends here.
	if (entry_lr || smt_.valid(s.path, target == in_.ret)) {
		returned(s, col);
		return;
	}
	for (size_t i = 0; i < obj_.sections.size(); i++) {
		const Section &sec = obj_.sections[i];
		if (!sec.exec() || !sec.alloc())
			continue;
		// The distance from the section's base must be one constant for all inputs on this path. A
		// target of base + 0x48 in a section of 0x200 bytes resumes at offset 0x48; one that can
		// vary ends in the stop below.
		auto o = smt_.constant(s.path, target - in_.base.at(int(i)));
		if (o && *o < sec.size) {
			s.pc = {int(i), uint32_t(*o)};
			out.push_back(std::move(s));
			return;
		}
	}
	stop(col, Stop::Kind::Unresolved,
	     where(in) + ": a branch whose target is not the return address nor one place in the object");
}

// ---------------------------------------------------------------------------
// Calls and returns

void Engine::outside_call(const Insn &in, State &s, const std::string &sym)
{
	Call c{Call::Kind::Outside, {}, sym};
	// Checkers run before callee_changes, while the registers still hold what the caller passed.
	for (Checker *k : checkers_)
		k->call(s, in, c);
	s.calls++;
	Abi::callee_changes(*this, s, sym);
}

void Engine::returned(State &s, Collector &col)
{
	col.returns++;
	// s.last is the branch that returned, since step sets it before executing.
	const Insn &in = cfg_.insn(s.last);
	for (Checker *k : checkers_)
		k->returned(s, in);
}

// ---------------------------------------------------------------------------
// Findings

void Engine::fail(const Property &p, const Insn &in, const std::string &what, const State &s,
		  const z3::expr &bad, bool close, More more)
{
	Collector &col = *findings_;
	Finding f;
	f.prop = &p;
	f.what = what + " at " + where(in);
	// The key joins the property's title with the message and place, so the first path to reach a
	// fault supplies its state.
	if (!col.seen.insert(std::string(p.title) + "\n" + f.what).second)
		return; // shown once: the same fault on another path
	// The state and condition are captured by value, because run calls this only after the search,
	// when the path's own state has moved on or gone.
	f.example = [this, s, bad, close, more](Finding &f) {
		auto ex = contract_.example(s, bad, close);
		// The finding still stands without an example; only its details say that none was found.
		if (!ex) {
			f.details = {"(the solver found no concrete input within its time limit)"};
			return;
		}
		f.details = ex->lines;
		f.replay = ex->replay;
		if (more)
			for (auto &l : more(*ex))
				f.details.push_back(l);
	};
	col.findings.push_back(f);
}

// ---------------------------------------------------------------------------
// Memory

z3::expr Engine::field16(const Insn &in)
{
	if (!in.reloc)
		return c_.bv_val(in.d, 16);
	const Reloc &r = *in.reloc;
	const Symbol &sym = obj_.symbols[r.symbol];
	// An outside symbol gets a constant named after it, not a fresh one, so the separately loaded
	// halves of its address refer to the same variable.
	z3::expr S = sym.section >= 0
			     ? in_.base.at(sym.section) + c_.bv_val(sym.value, 32)
			     : c_.bv_const(("address of " + sym.name).c_str(), 32);
	z3::expr v = S + c_.bv_val(r.addend, 32);
	// A relative field counts from the relocated field itself, hence r.offset rather than the
	// start of the instruction.
	if (r.type == R_PPC_REL16_LO || r.type == R_PPC_REL16_HI || r.type == R_PPC_REL16_HA)
		v = v - (in_.base.at(in.at.sec) + c_.bv_val(r.offset, 32));
	switch (r.type) {
	case R_PPC_ADDR16_LO: case R_PPC_REL16_LO:
		return v.extract(15, 0).simplify();
	case R_PPC_ADDR16_HI: case R_PPC_REL16_HI:
		return v.extract(31, 16).simplify();
	default: // _HA: the high half, adjusted for the low half's sign
		// The low half is later added as a signed number. For 0x12348000 it counts as -0x8000, so
		// the high half must be 0x1235: 0x12350000 - 0x8000 gives the address back.
		return (v + c_.bv_val(0x8000, 32)).extract(31, 16).simplify();
	}
}

z3::expr Engine::reloc_value(int sec, const Reloc &r)
{
	const Symbol &sym = obj_.symbols[r.symbol];
	z3::expr S = sym.section >= 0
			     ? in_.base.at(sym.section) + c_.bv_val(sym.value, 32)
			     : c_.bv_const(("address of " + sym.name).c_str(), 32);
	// Built as in field16, with the same name for an outside symbol, so an address read from data
	// equals one made by instructions.
	z3::expr v = S + c_.bv_val(r.addend, 32);
	if (r.type == R_PPC_REL32)
		v = v - (in_.base.at(sec) + c_.bv_val(r.offset, 32));
	return v.simplify();
}

bool Engine::in_frame(const State &s, const z3::expr &ea, unsigned w, int32_t low)
{
	z3::expr off = (ea - in_.sp).simplify();
	uint64_t v;
	if (Smt::numeral(off, v)) {
		int64_t o = int32_t(uint32_t(v));
		// Two areas count: from low up to the caller's stack pointer, and the word at +4, where
		// the ABI saves LR. With low -32 and a word access, -4 and 4 pass, but 0, the caller's
		// back chain, does not.
		return (o >= low && o + w <= 0) || (o >= 4 && o + w <= 8);
	}
	z3::expr f = c_.bool_val(false);
	// One unsigned comparison checks both ends, since an address below the area wraps to a large
	// number. For low -32 and width 4 the distance may be 0 to 28. A frame smaller than the access
	// is left out, as its bound would wrap.
	if (-low >= int32_t(w))
		f = f || z3::ule(ea - (in_.sp + c_.bv_val(low, 32)),
				 c_.bv_val(uint32_t(-low - int32_t(w)), 32));
	f = f || z3::ule(ea - (in_.sp + c_.bv_val(4, 32)), c_.bv_val(4 - w, 32));
	return smt_.valid(s.path, f);
}

Access::Access(Engine &e, const State &s, const z3::expr &ea, unsigned width, int32_t low)
    : ea(ea), width(width), e_(e), s_(s), low_(low)
{
}

bool Access::in_frame()
{
	// Kept after the first question, because several checkers may ask about one access and the
	// answer can need the solver.
	if (!frame_)
		frame_ = e_.in_frame(s_, ea, width, low_);
	return *frame_;
}

const std::optional<Access::Data> &Access::data()
{
	// A separate flag lets the answer "no section" be remembered as well.
	if (data_known_)
		return data_;
	data_known_ = true;
	const Object &obj = e_.obj_;
	auto found = [&](int sec) {
		Data d;
		d.sec = sec;
		// An access may be known to lie inside a section without having one fixed offset. Then off
		// stays unset and no relocation is looked up.
		if (auto o = e_.smt_.constant(s_.path, ea - e_.in_.base.at(sec))) {
			d.off = uint32_t(*o);
			d.reloc = obj.sections[sec].reloc_within(*d.off, width);
		}
		data_ = d;
	};
	// The first pass only simplifies the distance, which settles plain constant addresses cheaply.
	// The second asks the solver about each section.
	for (int sec : e_.readable_) {
		const Section &S = obj.sections[sec];
		uint64_t o;
		if (S.size >= width && Smt::numeral((ea - e_.in_.base.at(sec)).simplify(), o) &&
		    o + width <= S.size) {
			found(sec);
			return data_;
		}
	}
	for (int sec : e_.readable_) {
		const Section &S = obj.sections[sec];
		if (S.size < width)
			continue;
		// The last valid start is size - width: a word in 16 bytes may start at 0 to 12. Smaller
		// sections are skipped above because this subtraction would wrap.
		z3::expr inside = z3::ule(ea - e_.in_.base.at(sec), e_.c_.bv_val(S.size - width, 32));
		if (e_.smt_.valid(s_.path, inside)) {
			found(sec);
			return data_;
		}
	}
	return data_;
}

z3::expr Engine::object_value(int sec, uint32_t off, unsigned w)
{
	const Section &S = obj_.sections[sec];
	// Relocated bytes are not final in the file. Only a whole word under a 32-bit relocation can
	// be worked out; any other overlap gives an unknown value.
	if (const Reloc *r = S.reloc_within(off, w)) {
		if (r->offset == off && w == 4 && (r->type == R_PPC_ADDR32 || r->type == R_PPC_REL32))
			return reloc_value(sec, *r);
		return fresh("data", 8 * w);
	}
	// The first byte is the most significant, as on a big-endian machine: bytes 12 34 make 0x1234.
	z3::expr v = c_.bv_val(S.bytes[off], 8);
	for (unsigned i = 1; i < w; i++)
		v = z3::concat(v, c_.bv_val(S.bytes[off + i], 8));
	return v;
}

z3::expr Engine::load(State &s, const Insn &in, const z3::expr &ea, unsigned w, bool discovering)
{
	if (discovering)
		return fresh("loaded", 8 * w);
	Access a(*this, s, ea, w, s.sp_off);
	std::optional<z3::expr> v;
	// The loop goes on after an answer, so that each checker sees the access. The first answer
	// wins.
	for (Checker *k : checkers_)
		if (auto got = k->load(s, in, a); got && !v)
			v = got;
	if (v)
		return *v;
	if (a.in_frame())
		return read_memory(smt_, in_, s, ea, w, false);
	if (const auto &d = a.data()) {
		// At a fixed offset the object's own bytes give the value. If the place within the section
		// can vary, the result is left unknown.
		if (d->off)
			return object_value(d->sec, *d->off, w);
		return fresh("data", 8 * w);
	}
	return read_memory(smt_, in_, s, ea, w, false);
}

void Engine::store(State &s, const Insn &in, const z3::expr &ea, unsigned w, const z3::expr &v,
		   bool sp_update, Collector &col, bool discovering)
{
	if (discovering) {
		col.problem = where(in) + ": the loop writes memory (not modelled)";
		return;
	}
	int32_t low = s.sp_off;
	if (sp_update) {
		// stwu r1,-N(r1): the word written is the new frame's back chain.
		auto o = smt_.constant(s.path, ea - in_.sp);
		// For stwu r1,-32(r1) on entry, r1 has not moved yet, so the old limit 0 would put the
		// write outside the frame. Lowering it to -32 admits the back chain word.
		if (o)
			low = std::min(low, int32_t(uint32_t(*o)));
	}
	Access a(*this, s, ea, w, low);
	// Checkers see memory as it was before this store, since its layer is added afterwards.
	for (Checker *k : checkers_)
		k->store(s, in, a);
	Layer L(c_);
	L.kind = Layer::Kind::Store;
	L.addr = ea;
	L.width = w;
	L.value = v;
	L.in_stack = a.in_frame();
	// Stores are appended in program order and earlier layers stay in place, so the order of s.mem
	// carries meaning.
	s.mem.push_back(L);
}

std::optional<std::string> Engine::object_string(const State &s, const z3::expr &p)
{
	for (int sec : readable_) {
		const Section &S = obj_.sections[sec];
		auto o = smt_.constant(s.path, p - in_.base.at(sec));
		if (!o || *o >= S.size)
			continue;
		std::string str;
		uint32_t at = uint32_t(*o);
		while (at < S.size && S.bytes[at])
			str += char(S.bytes[at++]);
		// The range includes the terminator, hence the + 1. A string that runs off the section or
		// has a relocated byte gives no result, because its final text is not known.
		if (at < S.size && !S.reloc_within(uint32_t(*o), at - uint32_t(*o) + 1))
			return str;
		return std::nullopt;
	}
	return std::nullopt;
}

} // namespace prove
