/* SPDX-License-Identifier: ISC */
// executor.cpp: paths, branches, calls, memory checks and the induction
// over loops.
#include "executor.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <sstream>

namespace prove {

namespace {

// A path runs at most this many instructions between loop heads: the
// graph is acyclic once its loop heads are cut, so only code the graph
// does not show (a computed jump) can reach it, and the path then stops.
constexpr unsigned kMaxSteps = 20000;
// A trip runs at most this many instructions over all its paths.
constexpr unsigned kMaxTripSteps = 20000;
constexpr unsigned kMaxLoopDepth = 16;
// The farthest ahead of the loop's position a read is checked at.
constexpr int64_t kMaxAhead = 512;

std::string hex(uint64_t v)
{
	std::ostringstream o;
	o << "0x" << std::hex << v;
	return o.str();
}

// The least position a string may be read at, at the head of trip T: on
// entry (T = 0) what the path had read, NEXT; later up to SLACK more than
// the trips' D positions each add.  BV64.
z3::expr read_below(const z3::expr &next, unsigned d, const z3::expr &t,
			   unsigned slack)
{
	z3::context &c = next.ctx();
	z3::expr later = next + c.bv_val(d, 64) * z3::zext(t, 32) + c.bv_val(slack, 64);
	if (!slack)
		return later.simplify();
	return z3::ite(t == c.bv_val(0, 32), next, later).simplify();
}

// "k", "k + 1".
std::string plus_k(unsigned e)
{
	return e ? "k + " + std::to_string(e) : "k";
}

// The bound of a loop invariant: "k <= n", "k + 1 <= n".
std::string bound_text(unsigned ahead)
{
	return ahead ? "k + " + std::to_string(ahead) + " <= n" : "k <= n";
}

std::string signed_offset(int64_t v)
{
	if (v < 0)
		return " - " + std::to_string(-v);
	return " + " + std::to_string(v);
}

} // namespace

struct Executor::Collector {
	std::vector<Finding> findings;
	std::set<std::string> seen;	// findings already shown once
	std::vector<LoopResult> loops;
	std::vector<std::pair<bool, std::string>> stops;
	std::vector<State> exits;
	std::vector<std::string> not_inductive;
	int failed = 0;			// the kind of the first of them
	bool flag_mismatch = false;
	std::set<std::pair<int, uint32_t>> executed;
	unsigned returns = 0;

	void merge(Collector &o)
	{
		for (auto &f : o.findings)
			if (seen.insert(std::to_string(int(f.prop)) + f.what).second)
				findings.push_back(f);
		loops.insert(loops.end(), o.loops.begin(), o.loops.end());
		stops.insert(stops.end(), o.stops.begin(), o.stops.end());
		executed.insert(o.executed.begin(), o.executed.end());
		returns += o.returns;
	}
};

// E with the variable V set to 0.
static z3::expr with_zero(z3::expr e, const z3::expr &v)
{
	z3::expr_vector from(v.ctx()), to(v.ctx());
	from.push_back(v);
	to.push_back(v.ctx().bv_val(0, v.get_sort().bv_size()));
	return e.substitute(from, to).simplify();
}

// One attempt at a loop's induction: what it found, and the paths that
// leave the loop, to go on from.
struct Executor::Attempt {
	LoopResult lr;
	Collector col;
	std::vector<State> exits;
	std::vector<std::pair<bool, std::string>> stops;
};

// What one trip from generic values does to each component.
struct Executor::Discovery {
	std::vector<int> kind;		// -1: no trip came back yet
	std::vector<int64_t> stride;
	unsigned backedges = 0;
	unsigned steps = 0;
	std::string problem;
};

struct Executor::StepEnv : Env {
	StepEnv(Executor &x, Collector &col, Discovery *disc)
	    : x(x), col(col), disc(disc) {}
	Executor &x;
	Collector &col;
	Discovery *disc;
	z3::expr field16(const Insn &in) override { return x.field16(in); }
	z3::expr load(State &s, const Insn &in, const z3::expr &ea,
		      unsigned w) override
	{
		return x.load(s, in, ea, w, col, disc);
	}
	void store(State &s, const Insn &in, const z3::expr &ea, unsigned w,
		   const z3::expr &v, bool sp_update) override
	{
		x.store(s, in, ea, w, v, sp_update, col, disc);
	}
	z3::expr fresh(const std::string &what, unsigned bits) override
	{
		return x.fresh(what, bits);
	}
};

// ---------------------------------------------------------------------------
// Setting up

Executor::Executor(const Object &obj, int sym, Smt &smt, Inputs &in,
		   const Decoder &dec)
    : obj_(obj), smt_(smt), in_(in), dec_(dec), k_(in), wit_(smt, in, k_),
      c_(in.c)
{
	const Symbol &s = obj.symbols[sym];
	entry_ = {s.section, s.value};
	for (size_t i = 0; i < obj.sections.size(); i++) {
		const Section &sec = obj.sections[i];
		// Constant data: read-only sections, and .got2, which only the
		// dynamic linker writes.  Writable data would be state the
		// routine keeps, which it must not have.
		if (sec.alloc() && !sec.exec() && sec.type != 8 &&
		    (!sec.write() || sec.name == ".got2"))
			readable_.push_back(int(i));
	}
	build_cfg();
}

const Insn &Executor::insn(const Loc &l)
{
	auto it = insns_.find(l);
	if (it == insns_.end()) {
		Insn in;
		if (l.sec > 0 && size_t(l.sec) < obj_.sections.size() &&
		    obj_.sections[l.sec].exec())
			in = dec_.decode(obj_, l.sec, l.off);
		else {
			in.section = l.sec;
			in.offset = l.off;
			in.text = "?";
			in.why = "not in an executable section";
		}
		it = insns_.emplace(l, in).first;
	}
	return it->second;
}

namespace {

struct Target {
	enum Kind { None, Local, External, Absolute } kind = None;
	Loc loc;
	std::string sym;
};

Target static_target(const Object &obj, const Insn &in)
{
	Target t;
	if (in.op != Op::B && in.op != Op::Bc)
		return t;
	if (in.reloc) {
		const Reloc &r = *in.reloc;
		const Symbol &s = obj.symbols[r.symbol];
		if (s.section < 0) {
			t.kind = Target::External;
			t.sym = s.name;
			return t;
		}
		t.kind = Target::Local;
		// The PLT relocation's addend says where r30 points, not where
		// the call goes.
		t.loc = {s.section, s.value +
					    (r.type == R_PPC_PLTREL24 ? 0 : uint32_t(r.addend))};
		return t;
	}
	if (in.aa) {
		t.kind = Target::Absolute;
		return t;
	}
	t.kind = Target::Local;
	t.loc = {in.section, in.offset + uint32_t(in.disp)};
	return t;
}

} // namespace

void Executor::build_cfg()
{
	auto succ = [&](const Loc &l) {
		const Insn &in = insn(l);
		std::vector<Loc> v;
		Loc next{l.sec, l.off + 4};
		if (in.op == Op::Unknown)
			return v;
		if (in.op == Op::B || in.op == Op::Bc) {
			Target t = static_target(obj_, in);
			if (t.kind == Target::Local)
				v.push_back(t.loc);
			if (in.op == Op::Bc || in.lk || t.kind == Target::External)
				v.push_back(next);
		} else if (in.op == Op::Bclr || in.op == Op::Bcctr) {
			bool always = (in.rt & 0x14) == 0x14;
			if (!always || in.lk)
				v.push_back(next);
		} else {
			v.push_back(next);
		}
		return v;
	};

	// Depth first from the entry: an edge to a place on the stack closes
	// a cycle, and its target is a loop head.
	std::map<Loc, int> color;
	std::map<Loc, std::vector<Loc>> preds;
	std::vector<std::pair<Loc, Loc>> back;
	struct Frame {
		Loc at;
		std::vector<Loc> next;
		size_t i = 0;
	};
	std::vector<Frame> stack;
	color[entry_] = 1;
	succs_[entry_] = succ(entry_);
	stack.push_back({entry_, succs_[entry_]});
	while (!stack.empty()) {
		Frame &f = stack.back();
		if (f.i < f.next.size()) {
			Loc v = f.next[f.i++];
			Loc u = f.at;
			preds[v].push_back(u);
			int cv = color[v];
			if (cv == 1)
				back.push_back({u, v});
			else if (cv == 0) {
				color[v] = 1;
				succs_[v] = succ(v);
				stack.push_back({v, succs_[v]});
			}
		} else {
			color[f.at] = 2;
			stack.pop_back();
		}
	}
	// Each loop's body: what reaches the edge's source without passing
	// through its head.
	for (auto &e : back) {
		std::set<Loc> &body = bodies_[e.second];
		body.insert(e.second);
		std::vector<Loc> todo{e.first};
		while (!todo.empty()) {
			Loc x = todo.back();
			todo.pop_back();
			if (!body.insert(x).second)
				continue;
			for (const Loc &p : preds[x])
				todo.push_back(p);
		}
		heads_.insert(e.second);
	}
}

z3::expr Executor::fresh(const std::string &what, unsigned bits)
{
	return c_.bv_const((what + "!" + std::to_string(++fresh_count_)).c_str(), bits);
}

z3::expr Executor::fresh_bool(const std::string &what)
{
	return c_.bool_const((what + "!" + std::to_string(++fresh_count_)).c_str());
}

z3::expr &Executor::comp(State &s, int i)
{
	if (i < 32)
		return s.r[i];
	if (i == kLr)
		return s.lr;
	if (i == kCtr)
		return s.ctr;
	if (i < kSo)
		return s.cr[i - kCr];
	if (i == kSo)
		return s.so;
	if (i == kOv)
		return s.ov;
	return s.ca;
}

// A list of components, runs of registers and whole CR fields folded:
// "r0-r3 r11-r31 lr cr1-cr6 cr7.eq".
std::string Executor::comp_list(const std::vector<int> &v)
{
	std::set<int> in(v.begin(), v.end());
	std::vector<std::string> out;
	auto run = [&](int from, int to, const std::string &prefix, int stride,
		       auto has) {
		for (int i = from; i < to;) {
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
		(void)stride;
	};
	run(0, 32, "r", 1, [&](int i) { return in.count(i) > 0; });
	if (in.count(kLr))
		out.push_back("lr");
	if (in.count(kCtr))
		out.push_back("ctr");
	auto whole = [&](int f) {
		for (int b = 0; b < 4; b++)
			if (!in.count(kCr + 4 * f + b))
				return false;
		return true;
	};
	run(0, 8, "cr", 1, whole);
	for (int f = 0; f < 8; f++)
		if (!whole(f))
			for (int b = 0; b < 4; b++)
				if (in.count(kCr + 4 * f + b))
					out.push_back(comp_name(kCr + 4 * f + b));
	for (int i : {kSo, kOv, kCa})
		if (in.count(i))
			out.push_back(comp_name(i));
	std::string s;
	for (auto &x : out)
		s += (s.empty() ? "" : " ") + x;
	return s.empty() ? "none" : s;
}

std::string Executor::comp_name(int i)
{
	if (i < 32)
		return "r" + std::to_string(i);
	if (i == kLr)
		return "lr";
	if (i == kCtr)
		return "ctr";
	if (i < kSo) {
		static const char *const bits[] = {"lt", "gt", "eq", "so"};
		int b = i - kCr;
		return "cr" + std::to_string(b / 4) + "." + bits[b % 4];
	}
	if (i == kSo)
		return "so";
	if (i == kOv)
		return "ov";
	return "ca";
}

z3::expr Executor::address_of(const Loc &l) const
{
	return in_.base.at(l.sec) + c_.bv_val(l.off, 32);
}

std::string Executor::where(const Loc &l) const { return obj_.place(l.sec, l.off); }

std::string Executor::where(const Insn &in) const
{
	return obj_.place(in.section, in.offset) + " (" + in.text + ")";
}

// ---------------------------------------------------------------------------
// Running paths

Outcome Executor::run()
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
	s.path = in_.assumptions;
	s.kb64 = c_.bv_val(0, 64);
	s.kb32 = c_.bv_val(0, 32);
	s.next1 = s.next2 = c_.bv_val(0, 64);

	Collector top;
	explore({s}, top, nullptr);

	Outcome o;
	for (Finding &f : top.findings)
		if (f.example) {
			f.details = f.example();
			f.example = nullptr;
		}
	o.findings = top.findings;
	o.loops = top.loops;
	o.stops = top.stops;
	o.executed = top.executed;
	o.returns = top.returns;
	return o;
}

void Executor::explore(std::vector<State> work, Collector &col, LoopFrame *frame)
{
	unsigned steps = 0;
	while (!work.empty()) {
		State s = std::move(work.back());
		work.pop_back();
		if (frame && !frame->body->count(s.pc)) {
			s.loop = nullptr;
			col.exits.push_back(std::move(s));
			continue;
		}
		bool own = frame && s.pc == frame->head;
		if ((own || heads_.count(s.pc)) && !s.entering &&
		    !(frame && !own && s.pc == frame->orig)) {
			if (own) {
				close_trip(s, *frame, col);
				continue;
			}
			if (frame) {
				stop(col, s, "a loop at " + where(s.pc) + " inside the loop at " +
						     where(frame->head) + ": nested loops are not modelled");
				continue;
			}
			prove_loop(std::move(s), col, work);
			continue;
		}
		s.entering = false;
		if (frame && !col.not_inductive.empty())
			return; // the candidate invariant is not kept: no use going on
		if (frame && ++steps > kMaxTripSteps) {
			stop(col, s, "more than " + std::to_string(kMaxTripSteps) +
					     " instructions run in one trip of the loop at " +
					     where(frame->head));
			return;
		}
		step(std::move(s), work, col, nullptr);
	}
}

void Executor::stop(Collector &col, const State &s, const std::string &why)
{
	(void)s;
	col.stops.push_back({true, why});
}

void Executor::step(State s, std::vector<State> &out, Collector &col, Discovery *disc)
{
	const Insn &in = insn(s.pc);
	if (!disc)
		col.executed.insert({s.pc.sec, s.pc.off});
	if (in.op == Op::Unknown) {
		std::string why = where(in) + ": " + in.why;
		if (disc)
			disc->problem = why;
		else
			stop(col, s, why);
		return;
	}
	if (++s.steps > kMaxSteps) {
		std::string why = where(in) + ": a path longer than " +
				  std::to_string(kMaxSteps) + " instructions";
		if (disc)
			disc->problem = why;
		else
			stop(col, s, why);
		return;
	}
	s.last = s.pc;
	if (in.is_branch()) {
		branch(in, std::move(s), out, col, disc);
		return;
	}
	z3::expr r1 = s.r[1];
	std::vector<z3::expr> before = s.r;
	StepEnv env(*this, col, disc);
	std::string err = execute(in, s, env);
	if (!err.empty()) {
		std::string why = where(in) + ": " + err;
		if (disc)
			disc->problem = why;
		else
			stop(col, s, why);
		return;
	}
	if (!disc && in.reloc && obj_.symbols[in.reloc->symbol].section >= 0) {
		// A relocated immediate makes an address in pieces (the high
		// half adjusted, then the low half): when the whole is one
		// place in the section it refers to, say so, so that what is
		// loaded through it is found without the solver taking the
		// pieces apart again.
		const z3::expr &b = in_.base.at(obj_.symbols[in.reloc->symbol].section);
		for (unsigned r = 0; r < 32; r++)
			if (!z3::eq(s.r[r], before[r]))
				if (auto o = smt_.constant(s.path, s.r[r] - b))
					s.r[r] = (b + c_.bv_val(*o, 32)).simplify();
	}
	if (!disc && !z3::eq(s.r[1], r1)) {
		// The frame is always a known distance below the caller's
		// stack pointer: that is what every frame check measures from.
		auto o = smt_.constant(s.path, s.r[1] - in_.sp);
		if (!o) {
			stop(col, s, where(in) + ": r1 is no longer a fixed offset from "
					       "the caller's stack pointer");
			return;
		}
		int32_t off = int32_t(uint32_t(*o));
		if (off > 0 || off < -int32_t(Inputs::kStackBelow))
			fail(col, Prop::Abi, in,
			     "r1 leaves the assumed stack (r1 = sp" + signed_offset(off) + ")",
			     s, c_.bool_val(true));
		s.sp_off = off;
	}
	s.pc.off += 4;
	out.push_back(std::move(s));
}

void Executor::branch(const Insn &in, State s, std::vector<State> &out,
		      Collector &col, Discovery *disc)
{
	auto cannot = [&](const std::string &why) {
		if (disc)
			disc->problem = where(in) + ": " + why;
		else
			stop(col, s, where(in) + ": " + why);
	};
	unsigned bo = in.rt, bi = in.ra;
	z3::expr cond = c_.bool_val(true);
	z3::expr cia = address_of(s.pc);
	z3::expr lr_before = s.lr, ctr_target = s.ctr;
	if (in.op != Op::B) {
		bool dec = !(bo & 4);
		if (in.op == Op::Bcctr && dec) {
			cannot("bcctr that decrements CTR (invalid form)");
			return;
		}
		if (dec)
			s.ctr = (s.ctr - c_.bv_val(1, 32)).simplify();
		z3::expr ctr_ok = !dec ? c_.bool_val(true)
				       : (bo & 2) ? s.ctr == c_.bv_val(0, 32)
						  : s.ctr != c_.bv_val(0, 32);
		z3::expr cr_ok = (bo & 16) ? c_.bool_val(true) : (bo & 8) ? s.cr[bi] : !s.cr[bi];
		cond = (ctr_ok && cr_ok).simplify();
	}
	if (in.aa) {
		cannot("an absolute branch");
		return;
	}
	if (in.lk)
		s.lr = (cia + c_.bv_val(4, 32)).simplify();

	bool can_take, can_fall;
	if (disc) {
		can_take = !cond.is_false();
		can_fall = !cond.is_true();
	} else {
		can_take = smt_.possible(s.path, cond);
		can_fall = !cond.is_true() && smt_.possible(s.path, !cond);
		if (can_take && can_fall && !s.looked_at_n && mentions(cond, "n")) {
			s.looked_at_n = true;
			s.n_branch = s.pc;
		}
	}
	if (can_fall) {
		State f = s;
		f.path.push_back(!cond);
		f.pc.off += 4;
		out.push_back(std::move(f));
	}
	if (!can_take)
		return;
	if (!cond.is_true())
		s.path.push_back(cond);

	if (in.op == Op::Bclr || in.op == Op::Bcctr) {
		go_dynamic(in, std::move(s), in.op == Op::Bclr ? lr_before : ctr_target,
			   out, col, disc);
		return;
	}
	Target t = static_target(obj_, in);
	Loc next{s.pc.sec, s.pc.off + 4};
	if (t.kind == Target::Local) {
		if (in.lk && t.loc != next) {
			// A call of a function of the object: followed, as linked.
			if (disc) {
				disc->problem = where(in) + ": a call inside the loop";
				return;
			}
			check_no_call(in, s, col);
		}
		s.pc = t.loc;
		out.push_back(std::move(s));
		return;
	}
	if (t.kind == Target::External) {
		if (!in.lk) {
			cannot("a tail call of the outside function " + t.sym + " (not modelled)");
			return;
		}
		if (disc) {
			disc->problem = where(in) + ": a call inside the loop";
			return;
		}
		outside_call(in, s, t.sym, col);
		s.pc = next;
		out.push_back(std::move(s));
		return;
	}
	cannot("a branch to an absolute address");
}

void Executor::go_dynamic(const Insn &in, State s, const z3::expr &target,
			  std::vector<State> &out, Collector &col, Discovery *disc)
{
	if (in.lk) {
		if (disc)
			disc->problem = where(in) + ": an indirect call (not modelled)";
		else
			stop(col, s, where(in) + ": an indirect call (not modelled)");
		return;
	}
	if (disc)
		return; // generic values place no target: the path leaves the trip
	if (smt_.valid(s.path, target == in_.ret)) {
		returned(s, col);
		return;
	}
	for (size_t i = 0; i < obj_.sections.size(); i++) {
		const Section &sec = obj_.sections[i];
		if (!sec.exec() || !sec.alloc())
			continue;
		auto o = smt_.constant(s.path, target - in_.base.at(int(i)));
		if (o && *o < sec.size && *o % 4 == 0) {
			s.pc = {int(i), uint32_t(*o)};
			out.push_back(std::move(s));
			return;
		}
	}
	stop(col, s, where(in) + ": a branch whose target is not the return address "
			       "nor one place in the object");
}

// ---------------------------------------------------------------------------
// Calls and returns

void Executor::check_no_call(const Insn &in, const State &s, Collector &col)
{
	z3::expr both = in_.s1 != c_.bv_val(0, 32) && in_.s2 != c_.bv_val(0, 32);
	if (smt_.possible(s.path, both))
		fail(col, Prop::NoCall, in, "a call with both strings non-null", s, both);
}

void Executor::outside_call(const Insn &in, State &s, const std::string &sym,
			    Collector &col)
{
	check_no_call(in, s, col);
	unsigned i = unsigned(s.calls.size());
	z3::expr zero = c_.bv_val(0, 32);
	z3::expr null1 = in_.s1 == zero, null2 = in_.s2 == zero;

	if (sym != Contract::kReportSymbol) {
		fail(col, Prop::Reports, in, "a call of " + sym + ", which the contract does not make",
		     s, c_.bool_val(true));
	} else {
		// The contract reports s1 first, then s2.
		z3::expr is1 = i == 0 ? null1 : c_.bool_val(false);
		z3::expr is2 = i == 0 ? (!null1 && null2) : i == 1 ? (null1 && null2) : c_.bool_val(false);
		int which = smt_.valid(s.path, is1) ? 1 : smt_.valid(s.path, is2) ? 2 : 0;
		if (!which) {
			if (smt_.possible(s.path, !is1 && !is2))
				fail(col, Prop::Reports, in,
				     "report " + std::to_string(i + 1) + " where the contract makes none",
				     s, !is1 && !is2);
			else
				fail(col, Prop::Reports, in,
				     "report " + std::to_string(i + 1) +
					     " is made for s1 and for s2 alike", s, !is1);
		} else {
			Contract::Report want = Contract::report_for(which);
			const char *wants[4] = {want.format, want.word, want.condition, want.file};
			for (unsigned a = 0; a < 4; a++) {
				z3::expr p = s.r[3 + a];
				std::optional<std::string> got;
				for (int sec : readable_) {
					const Section &S = obj_.sections[sec];
					auto o = smt_.constant(s.path, p - in_.base.at(sec));
					if (!o || *o >= S.size)
						continue;
					std::string str;
					uint32_t at = uint32_t(*o);
					while (at < S.size && S.bytes[at])
						str += char(S.bytes[at++]);
					if (at < S.size && !S.reloc_within(uint32_t(*o), at - uint32_t(*o) + 1))
						got = str;
					break;
				}
				std::string label = "value " + std::to_string(a + 1) + " (r" +
						    std::to_string(3 + a) + ") of report " +
						    std::to_string(i + 1);
				if (!got)
					fail(col, Prop::Reports, in,
					     label + " is not a string of the object's data", s,
					     c_.bool_val(true));
				else if (*got != wants[a])
					fail(col, Prop::Reports, in,
					     label + " is \"" + *got + "\", not \"" + wants[a] + "\"", s,
					     c_.bool_val(true));
			}
			z3::expr line = s.r[7] == c_.bv_val(uint32_t(want.line), 32);
			if (!smt_.valid(s.path, line))
				fail(col, Prop::Reports, in,
				     "value 5 (r7) of report " + std::to_string(i + 1) + " is not line " +
					     std::to_string(want.line),
				     s, !line, false, [this, r7 = s.r[7]](const Witness::Example &e) {
					     return std::vector<std::string>{
						     "r7 = " + std::to_string(wit_.signed_value(e, r7))};
				     });
		}
		if (s.looked_at_n)
			fail(col, Prop::ReportsFirst, in,
			     "a report after the branch on n at " + where(insn(s.n_branch)), s,
			     c_.bool_val(true));
	}

	// The call as the ABI has it.
	z3::expr aligned = s.r[1].extract(3, 0) == c_.bv_val(0, 4);
	if (!smt_.valid(s.path, aligned))
		fail(col, Prop::Abi, in, "a call with r1 not 16-byte aligned", s, !aligned);
	// A variadic callee reads CR bit 6 to know whether floating-point
	// arguments came in registers; none do here, so it must be clear.
	if (!smt_.valid(s.path, !s.cr[6]))
		fail(col, Prop::Abi, in,
		     "a call with CR bit 6 not clear (the variadic callee would take "
		     "floating-point arguments)",
		     s, s.cr[6]);
	// A secure-PLT call stub finds the GOT through r30, which must point
	// where the relocation's addend says into this object's .got2.
	if (in.reloc && in.reloc->type == R_PPC_PLTREL24 && in.reloc->addend) {
		int got2 = -1;
		for (size_t j = 0; j < obj_.sections.size(); j++)
			if (obj_.sections[j].name == ".got2")
				got2 = int(j);
		z3::expr ok = got2 < 0 ? c_.bool_val(false)
				       : s.r[30] == in_.base.at(got2) +
							    c_.bv_val(uint32_t(in.reloc->addend), 32);
		if (!smt_.valid(s.path, ok))
			fail(col, Prop::Abi, in,
			     "a PLT call with r30 not at .got2+" + hex(uint32_t(in.reloc->addend)), s,
			     !ok);
	}
	s.calls.push_back({sym, s.pc});

	// What the callee may change: every volatile register, and memory
	// but the caller's frame (less the LR save word the callee may use).
	for (unsigned r : {0u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u})
		s.r[r] = fresh("r" + std::to_string(r) + " after " + sym, 32);
	s.ctr = fresh("ctr after " + sym, 32);
	s.lr = fresh("lr after " + sym, 32);
	s.so = fresh_bool("so after call");
	s.ov = fresh_bool("ov after call");
	s.ca = fresh_bool("ca after call");
	for (unsigned f : {0u, 1u, 5u, 6u, 7u})
		for (unsigned b = 0; b < 4; b++)
			s.cr[4 * f + b] = fresh_bool("cr after call");
	Layer h(c_);
	h.kind = Layer::Havoc;
	h.array = c_.function(("memory after " + sym + "!" + std::to_string(++fresh_count_)).c_str(),
			      c_.bv_sort(32), c_.bv_sort(8));
	std::vector<bool> keep;
	for (int32_t o = s.sp_off; o < 8; o++)
		keep.push_back(((o < 0) || (o >= 4)) && !(o >= s.sp_off + 4 && o < s.sp_off + 8));
	for (size_t j = 0; j < keep.size();) {
		if (!keep[j]) {
			j++;
			continue;
		}
		size_t e = j;
		while (e < keep.size() && keep[e])
			e++;
		h.kept.push_back({in_.sp + c_.bv_val(int32_t(s.sp_off + int32_t(j)), 32), uint32_t(e - j)});
		j = e;
	}
	s.mem.push_back(h);
}

void Executor::returned(State &s, Collector &col)
{
	col.returns++;
	const Insn &in = insn(s.last);

	// What the ABI makes a function keep.
	std::vector<std::pair<std::string, z3::expr>> kept;
	kept.push_back({"r1", s.r[1] == in_.sp});
	kept.push_back({"r2", s.r[2] == in_.gpr[2]});
	for (unsigned r = 13; r < 32; r++)
		kept.push_back({"r" + std::to_string(r), s.r[r] == in_.gpr[r]});
	for (unsigned b = 8; b < 20; b++)
		kept.push_back({comp_name(kCr + int(b)), s.cr[b] == in_.cr[b]});
	z3::expr all = c_.bool_val(true);
	for (auto &k : kept)
		all = all && k.second;
	if (!smt_.valid(s.path, all))
		for (auto &k : kept)
			if (!smt_.valid(s.path, k.second))
				fail(col, Prop::Abi, in, "a return with " + k.first + " not as on entry",
				     s, !k.second);

	// The result, from the path's position on.
	z3::expr zero = c_.bv_val(0, 32);
	z3::expr nonnull = in_.s1 != zero && in_.s2 != zero;
	z3::expr want = k_.result_from(s, s.kb64, s.reach + 1, fresh("beyond", 32));
	z3::expr ok = s.r[3] == want;
	auto got_wanted = [this, r3 = s.r[3]](const Witness::Example &e) {
		std::vector<std::string> v;
		int32_t got = int32_t(wit_.value(e, r3));
		auto w = Contract::reference(e.a, e.b, e.n);
		v.push_back("got " + std::to_string(got) + ", wanted " +
			    (w ? std::to_string(*w) : std::string("(undecided in the bytes shown)")));
		return v;
	};
	if (!smt_.valid(s.path, z3::implies(nonnull, ok)))
		fail(col, Prop::Result, in, "a result other than the contract's", s,
		     nonnull && !ok, true, got_wanted);
	if (!smt_.valid(s.path, z3::implies(!nonnull, ok)))
		fail(col, Prop::NullResult, in, "a result other than the contract's", s,
		     !nonnull && !ok, true, got_wanted);

	// As many reports as null pointers.
	z3::expr count = z3::ite(in_.s1 == zero, c_.bv_val(1, 32), zero) +
			 z3::ite(in_.s2 == zero, c_.bv_val(1, 32), zero);
	z3::expr made = count == c_.bv_val(unsigned(s.calls.size()), 32);
	if (!smt_.valid(s.path, made))
		fail(col, Prop::Reports, in,
		     "a return after " + std::to_string(s.calls.size()) +
			     " reports where the contract makes another number",
		     s, !made);
}

// ---------------------------------------------------------------------------
// Memory

z3::expr Executor::field16(const Insn &in)
{
	if (!in.reloc)
		return c_.bv_val(in.d, 16);
	const Reloc &r = *in.reloc;
	const Symbol &sym = obj_.symbols[r.symbol];
	z3::expr S = sym.section >= 0
			     ? in_.base.at(sym.section) + c_.bv_val(sym.value, 32)
			     : c_.bv_const(("address of " + sym.name).c_str(), 32);
	z3::expr v = S + c_.bv_val(r.addend, 32);
	if (r.type == R_PPC_REL16_LO || r.type == R_PPC_REL16_HI || r.type == R_PPC_REL16_HA)
		v = v - (in_.base.at(in.section) + c_.bv_val(r.offset, 32));
	switch (r.type) {
	case R_PPC_ADDR16_LO: case R_PPC_REL16_LO:
		return v.extract(15, 0).simplify();
	case R_PPC_ADDR16_HI: case R_PPC_REL16_HI:
		return v.extract(31, 16).simplify();
	default: // _HA: the high half, adjusted for the low half's sign
		return (v + c_.bv_val(0x8000, 32)).extract(31, 16).simplify();
	}
}

z3::expr Executor::reloc_value(int sec, const Reloc &r)
{
	const Symbol &sym = obj_.symbols[r.symbol];
	z3::expr S = sym.section >= 0
			     ? in_.base.at(sym.section) + c_.bv_val(sym.value, 32)
			     : c_.bv_const(("address of " + sym.name).c_str(), 32);
	z3::expr v = S + c_.bv_val(r.addend, 32);
	if (r.type == R_PPC_REL32)
		v = v - (in_.base.at(sec) + c_.bv_val(r.offset, 32));
	return v.simplify();
}

// The frame: from r1 (LOW below the caller's stack pointer) up to the
// caller's stack pointer, and the LR save word above it.
bool Executor::in_frame(const State &s, const z3::expr &ea, unsigned w, int32_t low)
{
	z3::expr off = (ea - in_.sp).simplify();
	uint64_t v;
	if (Smt::numeral(off, v)) {
		int64_t o = int32_t(uint32_t(v));
		return (o >= low && o + w <= 0) || (o >= 4 && o + w <= 8);
	}
	z3::expr f = c_.bool_val(false);
	if (-low >= int32_t(w))
		f = f || z3::ule(ea - (in_.sp + c_.bv_val(low, 32)), c_.bv_val(uint32_t(-low - int32_t(w)), 32));
	f = f || z3::ule(ea - (in_.sp + c_.bv_val(4, 32)), c_.bv_val(4 - w, 32));
	return smt_.valid(s.path, f);
}

z3::expr Executor::load(State &s, const Insn &in, const z3::expr &ea, unsigned w,
			Collector &col, Discovery *disc)
{
	if (disc)
		return fresh("loaded", 8 * w);
	// A position of s1 or s2 counted from the path's position base.
	for (int which : {1, 2}) {
		z3::expr off = (ea - k_.str(which) - s.kb32).simplify();
		uint64_t o;
		if (Smt::numeral(off, o))
			return string_read(s, in, which, int32_t(uint32_t(o)), ea, w, col);
	}
	if (in_frame(s, ea, w, s.sp_off))
		return read_memory(smt_, in_, s, ea, w, false);
	for (int sec : readable_) {
		const Section &S = obj_.sections[sec];
		if (S.size < w)
			continue;
		uint64_t o;
		if (Smt::numeral((ea - in_.base.at(sec)).simplify(), o) && o + w <= S.size)
			return object_read(s, in, sec, ea, w, col);
	}
	for (int sec : readable_) {
		const Section &S = obj_.sections[sec];
		if (S.size < w)
			continue;
		z3::expr inside = z3::ule(ea - in_.base.at(sec), c_.bv_val(S.size - w, 32));
		if (smt_.valid(s.path, inside))
			return object_read(s, in, sec, ea, w, col);
	}
	for (int which : {1, 2}) {
		auto o = smt_.constant(s.path, ea - k_.str(which) - s.kb32);
		if (o)
			return string_read(s, in, which, int32_t(uint32_t(*o)), ea, w, col);
	}
	fail(col, Prop::Reads, in,
	     "a " + std::to_string(w) + "-byte read of neither the frame, the object's "
	     "data nor a position of s1 or s2",
	     s, c_.bool_val(true), false, [this, ea](const Witness::Example &e) {
		     return std::vector<std::string>{"address " + hex(wit_.value(e, ea))};
	     });
	return read_memory(smt_, in_, s, ea, w, false);
}

z3::expr Executor::string_read(State &s, const Insn &in, int which, int64_t c,
			       const z3::expr &ea, unsigned w, Collector &col)
{
	std::string name = which == 1 ? "s1" : "s2";
	z3::expr p = (s.kb64 + c_.bv_val(c, 64)).simplify();
	z3::expr allowed = k_.str(which) != c_.bv_val(0, 32) && z3::ult(p, k_.n64());
	bool checkable = c <= kMaxAhead;
	if (c >= 0 && checkable) {
		for (int64_t j = 0; j < c; j++)
			allowed = allowed && k_.goes_on(s, (s.kb64 + c_.bv_val(j, 64)).simplify());
	} else if (c < 0) {
		allowed = allowed && z3::uge(s.kb64, c_.bv_val(-c, 64));
	}
	auto position = [this, p, ea, w, which, name](const Witness::Example &e) {
		std::vector<std::string> v;
		uint64_t pv = wit_.value(e, p);
		std::string at = "read " + std::to_string(w) + " byte" + (w > 1 ? "s" : "") +
				 " at " + name + " + " + std::to_string(pv) + " (address " +
				 hex(wit_.value(e, ea)) + ", position " + std::to_string(pv) + ")";
		const auto &str = which == 1 ? e.a : e.b;
		std::string why;
		if (!str)
			why = name + " is null";
		else if (pv >= e.n)
			why = "position " + std::to_string(pv) + " is not below n = " +
			      std::to_string(e.n);
		else
			for (uint64_t j = 0; j < pv && why.empty(); j++) {
				int a = e.a && j < e.a->size() ? (*e.a)[j] : 0;
				int b = e.b && j < e.b->size() ? (*e.b)[j] : 0;
				if (a != b || a == 0)
					why = "the strings are decided at position " + std::to_string(j);
			}
		v.push_back(at + (why.empty() ? "" : ": " + why));
		return v;
	};
	bool ok = true;
	if (w != 1) {
		fail(col, Prop::Reads, in,
		     "a " + std::to_string(w) + "-byte read of " + name + " where one byte is the most",
		     s, c_.bool_val(true), false, position);
		ok = false;
	} else if (!checkable) {
		fail(col, Prop::Reads, in,
		     "a read of " + name + " " + std::to_string(c) +
			     " positions past what the path compared", s, c_.bool_val(true), false,
		     position);
		ok = false;
	} else if (!smt_.valid(s.path, allowed)) {
		fail(col, Prop::Reads, in,
		     "a read of " + name + " at a position the contract does not let it read", s,
		     !allowed, false, position);
		ok = false;
	}
	// next is the least position the string may be read at: above all
	// it was read at, which is all a loop's invariant needs to say.
	z3::expr &next = which == 1 ? s.next1 : s.next2;
	z3::expr up = z3::uge(p, next);
	z3::expr after = (p + c_.bv_val(w, 64)).simplify();
	if (smt_.valid(s.path, up)) {
		next = after;
	} else {
		fail(col, Prop::Upward, in, "a read of " + name + " below a position it read before",
		     s, !up, false, position);
		next = z3::ite(z3::ugt(after, next), after, next).simplify();
	}
	if (c >= 0)
		s.reach = std::max<unsigned>(s.reach, unsigned(std::min<int64_t>(c + w, kMaxAhead)));
	if (!ok)
		return read_memory(smt_, in_, s, ea, w, false);
	// The byte is one the contract reads: by assumption it is not in the
	// stack, so what memory holds there is what lies outside it.  No
	// proof needs the assumption as a fact (the value is the outside
	// memory's either way); the counterexamples state it for the bytes
	// they show.
	return s.outside(in_, ea);
}

z3::expr Executor::object_read(State &s, const Insn &in, int sec, const z3::expr &ea,
			       unsigned w, Collector &col)
{
	const Section &S = obj_.sections[sec];
	auto o = smt_.constant(s.path, ea - in_.base.at(sec));
	if (!o) {
		fail(col, Prop::Reads, in, "a read of " + S.name + " at no one place", s,
		     c_.bool_val(true));
		return fresh("data", 8 * w);
	}
	uint32_t off = uint32_t(*o);
	if (const Reloc *r = S.reloc_within(off, w)) {
		if (r->offset == off && w == 4 &&
		    (r->type == R_PPC_ADDR32 || r->type == R_PPC_REL32))
			return reloc_value(sec, *r);
		fail(col, Prop::Reads, in,
		     "a read of part of a relocated word of " + S.name + " (" + reloc_name(r->type) + ")",
		     s, c_.bool_val(true));
		return fresh("data", 8 * w);
	}
	z3::expr v = c_.bv_val(S.bytes[off], 8);
	for (unsigned i = 1; i < w; i++)
		v = z3::concat(v, c_.bv_val(S.bytes[off + i], 8));
	return v;
}

void Executor::store(State &s, const Insn &in, const z3::expr &ea, unsigned w,
		     const z3::expr &v, bool sp_update, Collector &col, Discovery *disc)
{
	if (disc) {
		disc->problem = where(in) + ": the loop writes memory (not modelled)";
		return;
	}
	int32_t low = s.sp_off;
	if (sp_update) {
		// stwu r1,-N(r1): the word written is the new frame's back chain.
		auto o = smt_.constant(s.path, ea - in_.sp);
		if (o)
			low = std::min(low, int32_t(uint32_t(*o)));
	}
	bool ok = in_frame(s, ea, w, low);
	if (!ok)
		fail(col, Prop::Writes, in,
		     "a " + std::to_string(w) + "-byte write outside the routine's frame", s,
		     c_.bool_val(true), false, [this, ea, sp_off = s.sp_off](const Witness::Example &e) {
			     int64_t off = int32_t(uint32_t(wit_.value(e, ea - in_.sp)));
			     return std::vector<std::string>{
				     "wrote at address " + hex(wit_.value(e, ea)) + " (sp" +
				     signed_offset(off) + ", r1 = sp" + signed_offset(sp_off) + ")"};
		     });
	Layer L(c_);
	L.kind = Layer::Store;
	L.addr = ea;
	L.width = w;
	L.value = v;
	L.in_stack = ok;
	s.mem.push_back(L);
}

// ---------------------------------------------------------------------------
// Loops

Executor::Discovery Executor::discover(const State &s0, const Loc &head,
				       const std::set<Loc> &body, const Loc &orig)
{
	// The first pass runs a trip from unknown values: what moves by a
	// constant, what stays.  Each further pass starts the trip from what
	// the last one found (what moves as on entry plus its stride times a
	// trip count tg, what stays as on entry, the rest unknown), so that a
	// register that takes another's value (mr r10,r7) shows its stride
	// too; until a pass finds what the one before it did.
	Discovery d;
	z3::expr tg = fresh("tg", 32);
	std::vector<int> kind(kComps, 2);
	std::vector<int64_t> stride(kComps, 0);
	for (int pass = 0; pass < 4; pass++) {
		State g = s0;
		std::vector<z3::expr> at_head;
		for (int i = 0; i < kComps; i++) {
			z3::expr &x = comp(g, i);
			if (pass == 0 || kind[i] == 2)
				x = x.is_bool() ? fresh_bool(comp_name(i) + " at head")
						: fresh(comp_name(i) + " at head", 32);
			else if (kind[i] == 1)
				x = (x + c_.bv_val(int32_t(stride[i]), 32) * tg).simplify();
			at_head.push_back(x);
		}
		g.path.clear();
		g.loop = nullptr;
		g.entering = true;
		g.steps = 0;
		Discovery p;
		p.kind.assign(kComps, -1);
		p.stride.assign(kComps, 0);
		Collector scratch;
		std::vector<State> work{g};
		while (!work.empty() && p.problem.empty()) {
			State s = std::move(work.back());
			work.pop_back();
			if (!body.count(s.pc))
				continue; // it leaves the loop
			if (s.pc == head && !s.entering) {
				p.backedges++;
				for (int i = 0; i < kComps; i++) {
					z3::expr now = comp(s, i).simplify();
					int k = 2;
					int64_t st = 0;
					if (z3::eq(now, at_head[i])) {
						k = 0;
					} else if (!now.is_bool()) {
						// pass 0: now - head is a constant; later:
						// now is entry + st * (tg + 1).
						z3::expr base = pass == 0 ? at_head[i] : comp(s0, i);
						z3::expr diff = (now - base).simplify();
						z3::expr at0 = pass == 0 ? diff : with_zero(diff, tg);
						uint64_t v;
						if (Smt::numeral(at0, v)) {
							st = int32_t(uint32_t(v));
							bool linear = pass == 0 ||
								      smt_.valid({}, diff == c_.bv_val(int32_t(st), 32) *
												    (tg + c_.bv_val(1, 32)));
							if (linear)
								k = st ? 1 : 0;
						}
					}
					if (p.kind[i] == -1) {
						p.kind[i] = k;
						p.stride[i] = st;
					} else if (p.kind[i] != k || p.stride[i] != st) {
						p.kind[i] = 2;
					}
				}
				continue;
			}
			if (heads_.count(s.pc) && !s.entering && s.pc != orig) {
				p.problem = "a loop at " + where(s.pc) +
					    " inside it: nested loops are not modelled";
				break;
			}
			s.entering = false;
			if (++p.steps > kMaxTripSteps) {
				p.problem = "more than " + std::to_string(kMaxTripSteps) +
					    " instructions run in one trip";
				break;
			}
			step(std::move(s), work, scratch, &p);
		}
		for (int i = 0; i < kComps; i++)
			if (p.kind[i] == -1)
				p.kind[i] = 2;
		if (!p.problem.empty() || !p.backedges)
			return pass == 0 ? p : d;
		bool same = p.kind == kind && p.stride == stride;
		kind = p.kind;
		stride = p.stride;
		d = p;
		if (pass > 0 && same)
			break;
	}
	return d;
}

bool Executor::try_loop(const State &s0, const Loc &orig, Attempt &a)
{
	Loc head = s0.pc;
	const std::set<Loc> &body = bodies_.at(orig);
	LoopResult &lr = a.lr;
	lr.title = "induction at " + where(head) +
		   (head != orig ? " (in the loop whose head is " + where(orig) + ")" : "") +
		   ", entered from " + where(s0.last);
	auto give_up = [&](std::vector<std::string> why) {
		lr.ok = false;
		lr.title += ": no invariant proved";
		lr.details = why;
		a.stops.push_back({false, "the loop at " + where(orig) + " (no invariant proved)"});
		return false;
	};

	Discovery disc = discover(s0, head, body, orig);
	if (!disc.problem.empty())
		return give_up({disc.problem});
	if (!disc.backedges)
		return give_up({"no trip comes back to the head"});

	// The position reached on entry: what the path knows equal and
	// non-zero beyond its own base.
	unsigned c0 = 0;
	while (c0 <= s0.reach && c0 < kMaxAhead &&
	       smt_.valid(s0.path, k_.goes_on(s0, (s0.kb64 + c_.bv_val(c0, 64)).simplify())))
		c0++;
	z3::expr k0 = (s0.kb64 + c_.bv_val(c0, 64)).simplify();

	// How many positions a trip compares: the stride of a pointer into
	// s1 or s2 first, then of any other register that moves.
	std::vector<unsigned> ds;
	auto add = [&](int64_t st) {
		unsigned d = unsigned(st < 0 ? -st : st);
		if (d && std::find(ds.begin(), ds.end(), d) == ds.end())
			ds.push_back(d);
	};
	for (int i = 0; i < 32; i++)
		if (disc.kind[i] == 1 && disc.stride[i] > 0)
			for (int which : {1, 2})
				if (smt_.constant(s0.path, s0.r[i] - k_.str(which) - s0.kb32))
					add(disc.stride[i]);
	for (int i = 0; i < kComps; i++)
		if (disc.kind[i] == 1)
			add(disc.stride[i]);
	if (ds.empty())
		return give_up({"no register moves from trip to trip: nothing counts the trips"});

	z3::expr t = c_.bv_const(("t" + std::to_string(++loop_count_)).c_str(), 32);
	struct Trial {
		unsigned d = 0;
		unsigned ahead = 0;	// the invariant's bound: k + ahead <= n
		unsigned slack1 = 0, slack2 = 0; // s1, s2 read below k + slack
		bool base = true, inductive = false;
		int failed = 0;		// what its first broken check was about
		std::string why;
		Collector col;
		std::vector<State> exits;
		std::vector<std::string> invariant;
	};
	std::deque<Trial> trials; // stable: the search keeps pointers into it
	z3::expr n64 = k_.n64();
	// One candidate: D positions a trip, the bound k + AHEAD <= n, each
	// string read below k + SLACK at the head.
	auto run = [&](unsigned d, unsigned ahead, unsigned slack1, unsigned slack2,
		       bool flag) -> Trial & {
		trials.emplace_back();
		Trial &tr = trials.back();
		tr.d = d;
		tr.ahead = ahead;
		tr.slack1 = slack1;
		tr.slack2 = slack2;
		z3::expr base = z3::ule(k0 + c_.bv_val(ahead, 64), n64);
		if (!smt_.valid(s0.path, base)) {
			tr.base = false;
			tr.why = "on entry k = " + pretty(k0) + ", and " + bound_text(ahead) +
				 " does not hold";
			return tr;
		}
		LoopFrame f(c_);
		f.head = head;
		f.orig = orig;
		f.body = &body;
		f.t = t;
		f.d = d;
		f.ahead = ahead;
		f.kind = disc.kind;
		f.stride = disc.stride;
		f.entry = &s0;

		State h = s0;
		z3::expr t64 = z3::zext(t, 32);
		for (int i = 0; i < kComps; i++) {
			z3::expr &x = comp(h, i);
			if (disc.kind[i] == 1)
				x = (x + c_.bv_val(int32_t(disc.stride[i]), 32) * t).simplify();
			else if (disc.kind[i] == 2)
				x = x.is_bool() ? fresh_bool(comp_name(i) + "@" + t.to_string())
						: fresh(comp_name(i) + "@" + t.to_string(), 32);
		}
		h.kb64 = (k0 + c_.bv_val(d, 64) * t64).simplify();
		h.kb32 = (k0.extract(31, 0) + c_.bv_val(d, 32) * t).simplify();
		h.path.push_back(z3::ule(h.kb64 + c_.bv_val(ahead, 64), n64));
		// On entry, exactly what the path read; later at most SLACK
		// past k.
		h.next1 = read_below(s0.next1, d, t, slack1);
		h.next2 = read_below(s0.next2, d, t, slack2);
		f.slack1 = slack1;
		f.slack2 = slack2;
		h.reach = 0;
		h.looked_at_n = flag;
		h.trips.push_back(t);
		h.loop = &f;
		h.entering = true;
		h.steps = 0;
		f.head_state = &h;
		explore({h}, tr.col, &f);
		tr.exits = std::move(tr.col.exits);
		tr.inductive = tr.col.not_inductive.empty() && tr.col.stops.empty();
		tr.failed = tr.col.failed;
		if (!tr.inductive)
			tr.why = !tr.col.stops.empty() ? tr.col.stops.front().second
						       : tr.col.not_inductive.front();

		// The invariant, for the report.
		std::string name = t.to_string();
		tr.invariant.push_back(
			name + " counts the trips; position k = " + pretty(h.kb64) + ", " +
			bound_text(ahead) +
			"; every position below k equal and non-zero in both strings, " +
			(slack1 == slack2 ? "each string read below " + plus_k(slack1) + " only"
					  : "s1 read below " + plus_k(slack1) + " only, s2 below " +
						    plus_k(slack2)));
		std::string moves;
		std::vector<int> same, lost;
		for (int i = 0; i < kComps; i++) {
			if (disc.kind[i] == 1)
				moves += (moves.empty() ? "" : ", ") + comp_name(i) +
					 " = " + pretty(comp(h, i));
			else
				(disc.kind[i] == 0 ? same : lost).push_back(i);
		}
		tr.invariant.push_back("moving: " + moves);
		tr.invariant.push_back("as on entry: " + comp_list(same) +
				       (s0.mem.empty() ? "" : ", memory"));
		tr.invariant.push_back("unknown at the head: " + comp_list(lost));
		tr.invariant.push_back("ends: each trip compares " + std::to_string(d) +
				       (d == 1 ? " more position" : " more positions") +
				       ", and " + bound_text(ahead) +
				       " holds at every head: at most n/" +
				       std::to_string(d) + " trips");
		return tr;
	};

	// The search: for each d, the bound and the slack start at 0 and grow
	// as the broken check says (up to d each: a trip reads at most its d
	// positions before it tests the count, or past what it compared).
	Trial *pick = nullptr;
	bool flag = s0.looked_at_n;
	for (int pass = 0; pass < 2 && !pick; pass++) {
		bool mismatch = false;
		for (unsigned d : ds) {
			unsigned ahead = 0, slack1 = 0, slack2 = 0;
			while (!pick && ahead <= d && slack1 <= d && slack2 <= d) {
				Trial &tr = run(d, ahead, slack1, slack2, flag);
				mismatch = mismatch || tr.col.flag_mismatch;
				if (!tr.base)
					break;
				// Findings under a candidate (a read at n, say) point
				// at a bound too weak as much as a broken bound does.
				if (tr.inductive && tr.col.findings.empty())
					pick = &tr;
				else if (tr.failed == 2)
					slack1++;
				else if (tr.failed == 4)
					slack2++;
				else if (tr.inductive || tr.failed == 1 || !tr.col.findings.empty())
					ahead++;
				else
					break;
			}
			if (pick)
				break;
		}
		if (pick || !mismatch)
			break;
		flag = true; // a trip looks at n: say so at the head too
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
			why.push_back(bound_text(tr.ahead) + ", " +
				      std::to_string(tr.d) + " positions a trip: " + tr.why);
		// What stopped the first trial's paths (an unmodelled
		// instruction, say) is what the decode check must show.
		for (Trial &tr : trials)
			if (tr.base) {
				for (auto &st : tr.col.stops)
					if (st.first)
						a.stops.push_back(st);
				for (auto &n : tr.col.not_inductive)
					why.push_back(n);
				break;
			}
		return give_up(why);
	}
	lr.ok = true;
	lr.title += ": the invariant holds on entry and after one trip";
	lr.details = pick->invariant;
	a.col.merge(pick->col);
	for (State &e : pick->exits) {
		e.loop = nullptr;
		e.entering = false;
		a.exits.push_back(std::move(e));
	}
	return true;
}

// The places of a loop other than its head that every cycle of it
// passes through, nearest the head first: where else the induction may
// cut the loop, when the head is a place whose state an invariant of
// this form cannot say (a comparison half done, in a rotated loop).
std::vector<Loc> Executor::cut_points(const Loc &head)
{
	const std::set<Loc> &body = bodies_.at(head);
	std::set<Loc> latches;
	for (const Loc &l : body)
		for (const Loc &n : succs_[l])
			if (n == head)
				latches.insert(l);
	auto order = [&](const Loc *without) {
		std::vector<Loc> seen{head};
		std::set<Loc> in{head};
		for (size_t i = 0; i < seen.size(); i++)
			for (const Loc &n : succs_[seen[i]])
				if (body.count(n) && !in.count(n) && !(without && n == *without)) {
					in.insert(n);
					seen.push_back(n);
				}
		return seen;
	};
	std::vector<Loc> out;
	for (const Loc &c : order(nullptr)) {
		if (c == head)
			continue;
		bool cuts = true;
		for (const Loc &l : order(&c))
			if (latches.count(l))
				cuts = false;
		if (cuts)
			out.push_back(c);
	}
	return out;
}

void Executor::prove_loop(State s0, Collector &col, std::vector<State> &work)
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
		first.lr.title = "induction at " + where(head) + ": no invariant proved";
		first.lr.details = {"loops entered from loops more than " +
				    std::to_string(kMaxLoopDepth) + " deep"};
		col.loops.push_back(first.lr);
		col.stops.push_back({false, "the loop at " + where(head) + " (no invariant proved)"});
		return;
	}
	if (try_loop(s0, head, first)) {
		accept(first);
		return;
	}
	const std::set<Loc> &body = bodies_.at(head);
	for (const Loc &c : cut_points(head)) {
		// The first pass from the head to the cut runs as any path does.
		Collector pre;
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
				step(std::move(s), todo, pre, nullptr);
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

void Executor::close_trip(State &s, LoopFrame &f, Collector &col)
{
	const State &h = *f.head_state;
	const State &e = *f.entry;
	z3::expr t1 = f.t + c_.bv_val(1, 32);
	const Insn &from = insn(s.last);
	// KIND: 1 the bound, 2 and 4 how far s1 and s2 were read, 3 the rest.
	auto need = [&](const std::string &what, const z3::expr &cond, int kind = 3) {
		if (smt_.valid(s.path, cond))
			return;
		std::string why = what + " after the trip through " + where(from);
		if (col.not_inductive.empty()) {
			col.failed = kind;
			if (auto ex = wit_.find(s, !cond, false))
				for (auto &l : ex->lines)
					why += "; " + l;
		}
		col.not_inductive.push_back(why);
	};
	for (int i = 0; i < kComps; i++) {
		if (f.kind[i] == 0)
			need(comp_name(i) + " is not as at the head", comp(s, i) == comp(h, i));
		else if (f.kind[i] == 1)
			need(comp_name(i) + " is not " + pretty(comp(e, i)) + signed_offset(f.stride[i]) +
				     "*(" + f.t.to_string() + " + 1)",
			     comp(s, i) == comp(e, i) +
						   c_.bv_val(int32_t(f.stride[i]), 32) * t1);
	}
	if (s.mem.size() != h.mem.size())
		col.not_inductive.push_back("the trip through " + where(from) + " changed memory");
	if (s.calls.size() != h.calls.size())
		col.not_inductive.push_back("the trip through " + where(from) + " made a call");
	for (unsigned j = 0; j < f.d; j++)
		need("position k + " + std::to_string(j) + " is not known equal and non-zero",
		     k_.goes_on(s, (h.kb64 + c_.bv_val(j, 64)).simplify()));
	z3::expr k1 = (h.kb64 + c_.bv_val(f.d, 64)).simplify();
	need(bound_text(f.ahead) + " does not hold for the next trip's k = k + " + std::to_string(f.d),
	     z3::ule(k1 + c_.bv_val(f.ahead, 64), k_.n64()), 1);
	need("s1 is read past what the next trip's head allows",
	     z3::ule(s.next1, read_below(e.next1, f.d, t1, f.slack1)), 2);
	need("s2 is read past what the next trip's head allows",
	     z3::ule(s.next2, read_below(e.next2, f.d, t1, f.slack2)), 4);
	if (s.looked_at_n && !h.looked_at_n) {
		col.flag_mismatch = true;
		col.not_inductive.push_back("the trip branches on n");
	}
}

// ---------------------------------------------------------------------------
// Findings

void Executor::fail(Collector &col, Prop p, const Insn &in, const std::string &what,
		    const State &s, const z3::expr &bad, bool close,
		    std::function<std::vector<std::string>(const Witness::Example &)> more)
{
	Finding f;
	f.prop = p;
	f.what = what + " at " + where(in);
	if (!col.seen.insert(std::to_string(int(p)) + f.what).second)
		return; // shown once: the same fault on another path
	f.example = [this, s, bad, close, more]() {
		std::vector<std::string> d;
		auto ex = wit_.find(s, bad, close);
		if (!ex)
			return std::vector<std::string>{
				"(the solver found no concrete input within its time limit)"};
		d = ex->lines;
		if (more)
			for (auto &l : more(*ex))
				d.push_back(l);
		return d;
	};
	col.findings.push_back(f);
}

} // namespace prove
