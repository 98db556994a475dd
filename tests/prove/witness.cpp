/* SPDX-License-Identifier: ISC */
// witness.cpp: the contract's counterexamples, concrete inputs found
// from the solver's model: n, the strings' bytes and their addresses,
// and the line that tests/prove/replay runs under qemu-ppc.
//
// An input on which a check fails on a path: as few trips of each loop
// as there can be (the first power of two that allows some, then halving
// the gap), then a model of the path and the failure, as readable as the
// solver allows (strings apart, at addresses a replay can map, a small
// n).  Below the path's base k every position is equal and non-zero, as
// the loop invariant has it: the path's facts say nothing of those bytes
// (they are not among the addresses its formulas read, which is checked
// on the model), so they are shown as 'a' without asking the solver.
#include <set>
#include <sstream>

#include "contract.h"
#include "replay.h"
#include "report.h"

namespace prove {

namespace {

// Where a replay maps the strings: above qemu-ppc's program, below its
// stack (tests/prove/replay).
constexpr uint64_t kReplayLow = 0x20000000, kReplayHigh = 0x30000000;
// The most positions below the base that an input spells out; past it,
// they are said to be equal and non-zero, and there is no replay.
constexpr uint64_t kMaxBase = 1 << 16;

std::string hex(uint64_t v)
{
	std::ostringstream o;
	o << "0x" << std::hex << v;
	return o.str();
}

// The addresses at which E reads the memory function F, under M.
void reads_of(const z3::expr &e, const z3::func_decl &f, const z3::model &m,
	      std::set<uint64_t> &out, std::set<unsigned> &seen)
{
	if (!seen.insert(e.id()).second || !e.is_app())
		return;
	if (e.decl().id() == f.id()) {
		uint64_t v = 0;
		z3::expr a = m.eval(e.arg(0), true);
		if (a.is_numeral_u64(v))
			out.insert(v);
	}
	for (unsigned i = 0; i < e.num_args(); i++)
		reads_of(e.arg(i), f, m, out, seen);
}

} // namespace

uint64_t Example::value(const z3::expr &x) const
{
	z3::expr v = model.eval(x, true);
	uint64_t u = 0;
	if (v.is_numeral())
		v.is_numeral_u64(u);
	return u;
}

int64_t Example::signed_value(const z3::expr &x) const
{
	uint64_t u = value(x);
	unsigned bits = x.get_sort().bv_size();
	if (bits < 64 && (u >> (bits - 1) & 1))
		return int64_t(u) - (int64_t(1) << bits);
	return int64_t(u);
}

std::unique_ptr<Example> StrncmpContract::example(const State &s, const z3::expr &bad, bool close)
{
	Smt &smt = e_->smt();
	const Inputs &in = e_->inputs();
	const Walk &w = walk(s);
	z3::expr zero = c_.bv_val(0, 32);
	Path p = s.path;
	p.push_back(bad);
	if (close) {
		// The walk decides by the first position the path did not read,
		// so that what the contract returns is a number.
		z3::expr at = (w.kb64 + c_.bv_val(w.reach, 64)).simplify();
		Path q = p;
		q.push_back(!goes_on(s, at));
		if (smt.possible(q, c_.bool_val(true)))
			p = q;
	}
	if (!smt.possible(p, c_.bool_val(true)))
		return nullptr;
	for (const z3::expr &t : s.trips) {
		uint64_t hi = 0;
		while (hi <= 0xffffffffull && !smt.possible(p, z3::ule(t, c_.bv_val(hi, 32))))
			hi = hi ? 2 * hi : 1;
		if (hi > 0xffffffffull)
			continue;
		uint64_t lo = hi <= 1 ? hi : hi / 2; // t <= lo is impossible, unless hi is 0 or 1
		while (lo + 1 < hi) {
			uint64_t mid = lo + (hi - lo) / 2;
			if (smt.possible(p, z3::ule(t, c_.bv_val(mid, 32))))
				hi = mid;
			else
				lo = mid;
		}
		p.push_back(z3::ule(t, c_.bv_val(hi, 32)));
	}
	auto m = smt.model(p, c_.bool_val(true));
	if (!m)
		return nullptr;
	uint64_t kb = Example(*m).value(w.kb64);
	p.push_back(w.kb64 == c_.bv_val(kb, 64));
	uint64_t len = kb + w.reach + 1;

	// The bytes the contract goes on to read lie outside the stack, as
	// assumed; and so do the ones below the base.
	{
		z3::expr prefix = c_.bool_val(true);
		for (uint64_t j = kb; j < len; j++) {
			z3::expr pj = c_.bv_val(j, 64);
			p.push_back(z3::implies(prefix && z3::ult(pj, n64()),
						!in.in_stack(address(1, pj)) &&
							!in.in_stack(address(2, pj))));
			prefix = prefix && goes_on(s, pj);
		}
	}
	auto clear_of = [&](const z3::expr &str, uint64_t from, uint64_t to) {
		// [str + from, str + to) misses the stack and does not wrap.
		z3::expr a = z3::zext(str, 32) + c_.bv_val(from, 64);
		z3::expr b = z3::zext(str, 32) + c_.bv_val(to, 64);
		z3::expr lo = z3::zext(in.sp, 32) - c_.bv_val(Inputs::kStackBelow, 64);
		z3::expr hi = z3::zext(in.sp, 32) + c_.bv_val(Inputs::kStackAbove, 64);
		return z3::ule(b, c_.bv_val(uint64_t(1) << 32, 64)) &&
		       (z3::ule(b, lo) || z3::ule(hi, a));
	};
	if (kb)
		p.push_back(clear_of(s1_, 0, kb) && clear_of(s2_, 0, kb));

	// Readable inputs where they can be had: the strings apart, where a
	// replay maps them, as the report left them (it changes nothing of
	// them when it returns), a small n.
	auto mapped = [&](const z3::expr &str) {
		return str == zero ||
		       (z3::uge(str, c_.bv_val(uint32_t(kReplayLow), 32)) &&
			z3::ule(str, c_.bv_val(uint32_t(kReplayHigh - len - 0x1000), 32)));
	};
	z3::expr apart = z3::ule(c_.bv_val(0x10000, 32), s2_ - s1_) &&
			 z3::ule(c_.bv_val(0x10000, 32), s1_ - s2_);
	z3::expr small = z3::ule(n_, c_.bv_val(uint32_t(len + 15), 32));
	z3::expr replayable = mapped(s1_) && mapped(s2_);
	for (const Layer &L : s.mem)
		if (L.kind == Layer::Kind::Havoc)
			for (uint64_t j = kb; j < len; j++)
				for (int which : {1, 2}) {
					z3::expr a = address(which, c_.bv_val(j, 64));
					replayable = replayable && L.array(a) == in.mem(a);
				}
	std::vector<z3::expr> tries = {replayable && apart && small, replayable && apart,
				       replayable, apart && small, apart, small, c_.bool_val(true)};
	std::optional<z3::model> fm;
	bool replay = false;
	for (const z3::expr &nice : tries) {
		if ((fm = smt.model(p, nice))) {
			replay = z3::eq(nice, tries[0]) || z3::eq(nice, tries[1]) ||
				 z3::eq(nice, tries[2]);
			break;
		}
	}
	if (!fm)
		return nullptr;
	auto e = std::make_unique<WalkExample>(*fm);
	e->n = uint32_t(e->value(n_));

	// Below the base, the bytes the path's facts read are the model's;
	// the rest are nothing the facts say anything of, shown as 'a'.  The
	// model's must be equal and non-zero, as the invariant has them.
	uint64_t a1 = e->value(s1_), a2 = e->value(s2_);
	std::set<uint64_t> read;
	if (kb) {
		std::set<unsigned> seen;
		for (const z3::expr &f : p)
			reads_of(f, in.mem, e->model, read, seen);
		for (const Layer &L : s.mem)
			if (L.kind == Layer::Kind::Havoc)
				for (const z3::expr &f : p)
					reads_of(f, L.array, e->model, read, seen);
	}
	bool filled = kb <= kMaxBase;
	uint64_t from = filled ? 0 : kb;
	e->from = from;
	std::vector<int> full[2];
	for (int which : {1, 2}) {
		std::optional<std::vector<int>> &str = which == 1 ? e->a : e->b;
		uint64_t at = which == 1 ? a1 : a2;
		if (at == 0)
			continue;
		str.emplace();
		for (uint64_t j = from; j < len && j < 4096 + kb; j++) {
			z3::expr pj = c_.bv_val(j, 64);
			int b = j < kb && !read.count((at + j) & 0xffffffffu)
					? 'a'
					: int(e->value(byte(s, which, pj)));
			if (j < kb && b != 'a' && !(e->model.eval(goes_on(s, pj), true).is_true()))
				filled = false;
			full[which - 1].push_back(b);
			if (!str->empty() && str->back() == 0)
				continue;
			str->push_back(b);
		}
	}
	// An 'a' must not stand where the other string's bytes are read.
	for (int which : {1, 2}) {
		uint64_t at = which == 1 ? a1 : a2, other = which == 1 ? a2 : a1;
		if (!at || !other || !filled)
			continue;
		for (uint64_t j = 0; j < kb && filled; j++)
			if (full[which - 1][j] == 'a' && ((at + j - other) & 0xffffffffu) < len &&
			    full[2 - which][(at + j - other) & 0xffffffffu] != 'a')
				filled = false;
	}
	e->lines.push_back("n = " + std::to_string(e->n) + (e->n > 9 ? " (" + hex(e->n) + ")" : ""));
	for (int which : {1, 2}) {
		const auto &str = which == 1 ? e->a : e->b;
		std::string name = which == 1 ? "s1" : "s2";
		if (!str)
			e->lines.push_back(name + " = null");
		else
			e->lines.push_back(name + " = " + (from ? "(" + std::to_string(from) + " bytes) " : "") +
					   bytes_text(*str) + (str->empty() || str->back() ? " ..." : "") +
					   " at " + hex(which == 1 ? a1 : a2));
	}
	if (e->a && e->b) {
		int64_t d = int32_t(uint32_t(a2 - a1));
		if (d > -int64_t(len) && d < int64_t(len))
			e->lines.push_back("(s2 = s1" + std::string(d < 0 ? " - " : " + ") +
					   std::to_string(d < 0 ? -d : d) + ": the strings overlap)");
	}
	for (const z3::expr &t : s.trips)
		e->lines.push_back(t.to_string() + " = " + std::to_string(e->value(t)) + " trips");
	if (!filled)
		e->lines.push_back("(positions below " + std::to_string(kb) +
				   " stand for equal non-zero bytes; the solver's are not shown)");
	if (replay && filled) {
		std::ostringstream r;
		r << "replay: n=" << hex(e->n);
		for (int which : {1, 2}) {
			uint64_t at = which == 1 ? a1 : a2;
			r << " s" << which << "=" << hex(at);
			if (at) {
				r << ":";
				char buf[3];
				for (int b : full[which - 1]) {
					std::snprintf(buf, sizeof buf, "%02x", b);
					r << buf;
				}
			}
		}
		e->replay = r.str();
	}
	return e;
}

// ---------------------------------------------------------------------------
// The contract on a run of the machine: the input is the replay line's
// words after "replay:", "n=N s1=ADDR:BYTES s2=ADDR:BYTES" (ADDR 0x0 for
// a null string).

void StrncmpContract::judge(const Run &run, std::vector<Breach> &out) const
{
	uint32_t n = 0;
	uint32_t at[2] = {0, 0};
	std::optional<std::vector<int>> str[2];
	for (const std::string &w : run.input) {
		auto eq = w.find('=');
		if (eq == std::string::npos)
			continue;
		std::string key = w.substr(0, eq), v = w.substr(eq + 1);
		if (key == "n")
			n = uint32_t(std::stoul(v, nullptr, 16));
		else if (key == "s1" || key == "s2") {
			int i = key[1] - '1';
			auto colon = v.find(':');
			at[i] = uint32_t(std::stoul(v.substr(0, colon), nullptr, 16));
			if (at[i]) {
				str[i].emplace();
				for (size_t j = colon + 1; j + 1 < v.size(); j += 2)
					str[i]->push_back(int(std::stoul(v.substr(j, 2), nullptr, 16)));
			}
		}
	}
	bool null = !str[0] || !str[1];
	if (!run.entry) {
		out.push_back({&kResult, "the routine never ran"});
		return;
	}

	// The result, where the bytes given decide it.
	auto want = reference(str[0], str[1], n);
	if (run.result && want && *run.result != *want)
		out.push_back({null ? &kNullResult : &kResult,
			       "it returned " + std::to_string(*run.result) + ", the contract " +
				       std::to_string(*want)});

	// The reports, one per null pointer, s1's first, each with its values.
	std::vector<const Report *> reports;
	for (int i = 0; i < 2; i++)
		if (!str[i])
			reports.push_back(&kReports[i]);
	if (run.reports.size() != reports.size())
		out.push_back({&kReports_, "it made " + std::to_string(run.reports.size()) +
						   " reports, the contract " +
						   std::to_string(reports.size())});
	for (size_t r = 0; r < run.reports.size() && r < reports.size(); r++) {
		const Report &w = *reports[r];
		std::string wants[5] = {w.format, w.word, w.condition, w.file,
					std::to_string(w.line)};
		for (unsigned v = 0; v < 5; v++)
			if (run.reports[r][v] != wants[v])
				out.push_back({&kReports_, "value " + std::to_string(v + 1) + " of report " +
								   std::to_string(r + 1) + " is \"" +
								   run.reports[r][v] + "\", not \"" +
								   wants[v] + "\""});
	}

	// Reads and writes: the frame, the program's data, or the bytes the
	// contract lets it read, each string upward, each position once.
	uint32_t sp = run.entry->r[1];
	auto frame = [&](uint32_t ea, unsigned w) {
		return (ea >= run.lowest_r1 && ea + w <= sp) || (ea >= sp + 4 && ea + w <= sp + 8);
	};
	uint64_t next[2] = {0, 0};
	for (const Run::Access &a : run.accesses) {
		std::string addr = hex(a.ea);
		if (a.store) {
			if (!frame(a.ea, a.width))
				out.push_back({&kWrites, "it wrote " + std::to_string(a.width) +
								 " bytes at " + addr + " (r1 " +
								 (a.ea >= sp ? "+ " + std::to_string(a.ea - sp)
									     : "- " + std::to_string(sp - a.ea)) +
								 " on entry) by " + a.where});
			continue;
		}
		if (frame(a.ea, a.width) || run.constant_data(a.ea, a.width))
			continue;
		int which = -1;
		for (int i = 0; i < 2 && which < 0; i++)
			if (a.ea - at[i] < 4096)
				which = i;
		if (which < 0) {
			out.push_back({&kReads, "it read " + std::to_string(a.width) + " bytes at " + addr +
							", of neither its frame, the program's data nor a "
							"string, by " +
							a.where});
			continue;
		}
		uint32_t p = a.ea - at[which];
		std::string name = "s" + std::to_string(which + 1) + " + " + std::to_string(p);
		std::string why;
		if (!str[which])
			why = "s" + std::to_string(which + 1) + " is null";
		else if (a.width != 1)
			why = "a " + std::to_string(a.width) + "-byte read";
		else if (p >= n)
			why = "position " + std::to_string(p) + " is not below n = " + std::to_string(n);
		else
			for (uint32_t j = 0; j < p && why.empty(); j++) {
				int x = str[0] && j < str[0]->size() ? (*str[0])[j] : -1;
				int y = str[1] && j < str[1]->size() ? (*str[1])[j] : -1;
				if (x != y || x == 0)
					why = "the strings are decided at position " + std::to_string(j);
			}
		if (!why.empty())
			out.push_back({&kReads, "it read " + name + " (" + addr + ") by " + a.where + ": " +
							why});
		if (p < next[which])
			out.push_back({&kUpward, "it read " + name + " (" + addr + ") by " + a.where +
							 " after position " + std::to_string(next[which] - 1)});
		next[which] = std::max<uint64_t>(next[which], uint64_t(p) + a.width);
	}

	if (!null)
		for (const std::string &c : run.calls)
			out.push_back({&kNoCall, "it made a call, by " + c + ", with both strings non-null"});

	// The reports before n is looked at: on another n, the same way up to
	// the first report.
	if (null && run.again_n && run.first_call != SIZE_MAX) {
		size_t i = 0;
		while (i < run.first_call && i < run.again_path.size() &&
		       run.path[i] == run.again_path[i])
			i++;
		if (i < run.first_call)
			out.push_back({&kReportsFirst,
				       "with n = " + hex(n) + " and n = " + hex(*run.again_n) +
					       " it went two ways at " + hex(run.path[i > 0 ? i - 1 : 0]) +
					       ", before its first report"});
	}
}

} // namespace prove
