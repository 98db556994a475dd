/* SPDX-License-Identifier: ISC */
// contract.cpp: strncmp's contract, checked on every path.
#include "contract.h"

#include <algorithm>
#include <sstream>

#include "report.h"

namespace prove {

namespace {

// The farthest ahead of the path's position a read is checked at.
constexpr int64_t kMaxAhead = 512;

// Formats an address the way the breach examples print it, so 4096 comes out as 0x1000.
std::string hex(uint64_t v)
{
	std::ostringstream o;
	o << "0x" << std::hex << v;
	return o.str();
}

// Spaced to follow a name directly: -8 gives " - 8", and 0 gives " + 0". The sign is split off so
// that a negative offset never reads as "+ -8".
std::string signed_offset(int64_t v)
{
	return v < 0 ? " - " + std::to_string(-v) : " + " + std::to_string(v);
}

} // namespace

// The values every report must pass, as the contract states them: a
// source of the proof's own, not the tests' header, so that the two
// cannot be wrong together.
const StrncmpContract::Report StrncmpContract::kReports[2] = {
	{"kernel %sassertion \"%s\" failed: file \"%s\", line %d ", "", "s1 != ((void *)0)",
	 "/usr/src/lib/libtesk/../../sys/tesk/../lib/libkern/../../../common/lib/libc/string/strncmp",
	 52},
	{"kernel %sassertion \"%s\" failed: file \"%s\", line %d ", "", "s2 != ((void *)0)",
	 "/usr/src/lib/libtesk/../../sys/tesk/../lib/libkern/../../../common/lib/libc/string/strncmp",
	 53},
};

const Property StrncmpContract::kResult{
	"result",
	"result: for non-null s1, s2 and every n, the contract's value (exact difference of the "
	"first differing bytes, 0 at a common zero byte, 0 after n equal positions)"};
const Property StrncmpContract::kReads{
	"reads",
	"reads: besides its frame and the object's data, only single-byte loads of s1, s2 at "
	"positions the contract lets it read (below n, every earlier position equal and "
	"non-zero)"};
const Property StrncmpContract::kUpward{
	"upward", "reads go upward: each string from its lowest address, each position once"};
const Property StrncmpContract::kWrites{"writes",
					 "writes: nothing but the routine's own stack frame"};
const Property StrncmpContract::kNoCall{"no call",
					 "no call on the comparison path (s1, s2 non-null)"};
const Property StrncmpContract::kReports_{
	"reports",
	"null: the calls made are exactly the reports, s1's first, each with its five values "
	"(format, empty word, condition, file, line)"};
const Property StrncmpContract::kReportsFirst{"reports first",
					       "null: the reports come before n is looked at"};
const Property StrncmpContract::kNullResult{
	"null result",
	"null: after the reports, a null string compares as the empty string, never read"};

StrncmpContract::StrncmpContract(z3::context &c) : c_(c), s1_(c), s2_(c), n_(c) {}

std::vector<const Property *> StrncmpContract::properties() const
{
	return {&kResult, &kReads, &kUpward, &kWrites, &kNoCall, &kReports_, &kReportsFirst,
		&kNullResult};
}

std::vector<std::string> StrncmpContract::assumptions() const
{
	return {"the strings do not overlap that stack: no byte of s1 or s2 that the contract "
		"reads lies from " + std::to_string(Inputs::kStackBelow) +
		" bytes below r1 to " + std::to_string(Inputs::kStackAbove) +
		" bytes above it (the routine's frame, the caller's frame header)"};
}

// Binds the checker to one engine. Until this has run, e_ is null and s1_, s2_ and n_ are empty
// expressions, so it must come before any hook that looks at a path. Registers 3, 4 and 5 must
// stay in step with arguments().
void StrncmpContract::attach(Engine &e)
{
	e_ = &e;
	s1_ = e.inputs().gpr[3];
	s2_ = e.inputs().gpr[4];
	n_ = e.inputs().gpr[5];
}

// A path starts at position 0 with nothing read, no report made and no branch on n seen, which is
// what Walk's constructor and defaults say.
std::unique_ptr<CheckerData> StrncmpContract::start() { return std::make_unique<Walk>(c_); }

StrncmpContract::Walk &StrncmpContract::walk(State &s) const { return data<Walk>(s); }
const StrncmpContract::Walk &StrncmpContract::walk(const State &s) const { return data<Walk>(s); }

std::string StrncmpContract::verdict() const
{
	return "for every s1 and s2 (null or not, anywhere, the bytes compared outside the "
	       "assumed stack " + Inputs::stack_window() +
	       ") and every n up to 0xffffffff: the contract's result; single-byte upward "
	       "reads of the bytes it may read only; writes to its own frame only; the ABI "
	       "kept; no call unless a pointer is null, and then exactly the reports, before "
	       "n is looked at";
}

// ---------------------------------------------------------------------------
// The walk

z3::expr StrncmpContract::address(int which, const z3::expr &p64) const
{
	// The position is cut to its low 32 bits and the sum wraps as the machine's does: a string at
	// 0xfffffff0 has its position 0x20 at address 0x10.
	return str(which) + p64.extract(31, 0);
}

// A null string gives 0 at any position without memory being consulted, which makes the same walk
// serve null and non-null inputs. Otherwise the byte comes from the memory outside the stack.
z3::expr StrncmpContract::byte(const State &s, int which, const z3::expr &p64) const
{
	return z3::ite(str(which) == c_.bv_val(0, 32), c_.bv_val(0, 8),
		       s.outside(e_->inputs(), address(which, p64)));
}

z3::expr StrncmpContract::goes_on(const State &s, const z3::expr &p64) const
{
	z3::expr a = byte(s, 1, p64), b = byte(s, 2, p64);
	// Testing a alone against zero is enough, since b equals it.
	return a == b && a != c_.bv_val(0, 8);
}

z3::expr StrncmpContract::result_from(const State &s, const z3::expr &p64, unsigned depth,
				      const z3::expr &rest) const
{
	// The expression is built from the inside out: the count runs down, so position P + depth - 1
	// is wrapped first and P itself ends up outermost, tested first. With depth 0 the loop does
	// not run and REST is the whole answer.
	z3::expr r = rest;
	for (unsigned i = depth; i-- > 0;) {
		z3::expr p = (p64 + c_.bv_val(i, 64)).simplify();
		z3::expr a = byte(s, 1, p), b = byte(s, 2, p);
		// Both bytes are widened without sign before subtracting, so they count as unsigned: 0x80
		// against 0x01 gives 127, and 0x01 against 0x80 gives -127.
		z3::expr diff = z3::zext(a, 24) - z3::zext(b, 24);
		// The order of the tests is the contract's. The end at n comes before any look at the
		// bytes, since those at position n must not influence the result; a difference comes
		// before the zero test, so that reaching the zero test means both bytes are equal.
		r = z3::ite(p == n64(), c_.bv_val(0, 32),
			    z3::ite(a != b, diff, z3::ite(a == c_.bv_val(0, 8), c_.bv_val(0, 32), r)));
	}
	return r;
}

// Walks real bytes with the same order of tests as result_from(). For {97, 98} and {97, 99} with n
// = 5 it returns -1 at position 1; with n = 1 it returns 0 before looking there. For {97} and {97}
// with n = 5 the bytes run out undecided, so it returns nullopt.
std::optional<int32_t> StrncmpContract::reference(const std::optional<std::vector<int>> &a,
						  const std::optional<std::vector<int>> &b,
						  uint32_t n)
{
	static const std::vector<int> empty{0};
	const std::vector<int> &x = a ? *a : empty, &y = b ? *b : empty;
	// The counter is 64 bits wide, so it cannot wrap before it meets an n of 0xffffffff.
	for (uint64_t p = 0;; p++) {
		// This must precede the size check: n = 0 is decided even when no bytes are given.
		if (p == n)
			return 0;
		if (p >= x.size() || p >= y.size())
			return std::nullopt;
		if (x[p] != y[p])
			return x[p] - y[p];
		if (x[p] == 0)
			return 0;
	}
}

// ---------------------------------------------------------------------------
// Reads and writes

std::optional<z3::expr> StrncmpContract::load(State &s, const Insn &in, Access &a)
{
	// A read is sorted by cheapest test first: an offset that simplifies to a number, then the
	// frame, then the object's data, and only then a question to the solver. Whatever fits none of
	// these is a breach of the read rule.
	Walk &w = walk(s);
	Smt &smt = e_->smt();
	// A position of s1 or s2 counted from the path's position base.
	for (int which : {1, 2}) {
		z3::expr off = (a.ea - str(which) - w.kb32).simplify();
		uint64_t o;
		// The 32-bit difference is taken as signed, so a position just before the base,
		// 0xffffffff, reaches string_read() as -1.
		if (Smt::numeral(off, o))
			return string_read(s, in, which, int32_t(uint32_t(o)), a.ea, a.width);
	}
	if (a.in_frame())
		return std::nullopt;
	// Data reads pass when they fall at one known offset. If a relocation covers the bytes, the
	// read must take the whole word, four bytes from the relocation's own offset, and the type
	// must be a plain 32-bit one.
	if (const auto &d = a.data()) {
		const Section &S = e_->object().sections[d->sec];
		if (!d->off)
			e_->fail(kReads, in, "a read of " + S.name + " at no one place", s,
				 c_.bool_val(true));
		else if (d->reloc && !(d->reloc->offset == *d->off && a.width == 4 &&
				       (d->reloc->type == R_PPC_ADDR32 || d->reloc->type == R_PPC_REL32)))
			e_->fail(kReads, in,
				 "a read of part of a relocated word of " + S.name + " (" +
					 reloc_name(d->reloc->type) + ")",
				 s, c_.bool_val(true));
		return std::nullopt;
	}
	// The difference may be fixed by the path's conditions even where it does not simplify to a
	// number by itself, so the solver is asked before the read is called a breach.
	for (int which : {1, 2})
		if (auto o = smt.constant(s.path, a.ea - str(which) - w.kb32))
			return string_read(s, in, which, int32_t(uint32_t(*o)), a.ea, a.width);
	e_->fail(kReads, in,
		 "a " + std::to_string(a.width) + "-byte read of neither the frame, the object's "
		 "data nor a position of s1 or s2",
		 s, c_.bool_val(true), false, [ea = a.ea](const Example &e) {
			 return std::vector<std::string>{"read at address " + hex(e.value(ea))};
		 });
	return std::nullopt;
}

// C is the position counted from the path's base, so the position read is kb + c. The read is
// checked for width, for being allowed and for going upward; then next1 or next2 and reach are
// brought up to date, and the byte is returned as an expression.
z3::expr StrncmpContract::string_read(State &s, const Insn &in, int which, int64_t c,
				      const z3::expr &ea, unsigned w)
{
	Walk &wk = walk(s);
	Smt &smt = e_->smt();
	std::string name = which == 1 ? "s1" : "s2";
	z3::expr p = (wk.kb64 + c_.bv_val(c, 64)).simplify();
	// The comparison with n is made in 64 bits, so a position near 2^32 cannot wrap into range.
	z3::expr allowed = str(which) != c_.bv_val(0, 32) && z3::ult(p, n64());
	bool checkable = c <= kMaxAhead;
	// Positions below the base are already known equal and non-zero, so only those from the base
	// up to the one read need stating. With the base at 0 and c = 2, the read needs 2 < n and the
	// walk to go on at 0 and at 1. A negative c needs only that the position not fall below 0.
	if (c >= 0 && checkable) {
		for (int64_t j = 0; j < c; j++)
			allowed = allowed && goes_on(s, (wk.kb64 + c_.bv_val(j, 64)).simplify());
	} else if (c < 0) {
		allowed = allowed && z3::uge(wk.kb64, c_.bv_val(-c, 64));
	}
	// Runs later, on a concrete counterexample, so it holds its values by copy. The cast requires
	// that example to be a WalkExample. The reason it gives is the first that applies: a null
	// string, a position not below n, or an earlier position that decided the strings.
	auto position = [p, ea, w, which, name](const Example &ex) {
		const auto &e = static_cast<const WalkExample &>(ex);
		return std::vector<std::string>{
			[&] {
				uint64_t pv = e.value(p);
				std::string at = "read " + std::to_string(w) + " byte" + (w > 1 ? "s" : "") +
						 " at " + name + " + " + std::to_string(pv) + " (address " +
						 hex(e.value(ea)) + ", position " + std::to_string(pv) + ")";
				const auto &str = which == 1 ? e.a : e.b;
				std::string why;
				if (!str)
					why = name + " is null";
				else if (pv >= e.n)
					why = "position " + std::to_string(pv) + " is not below n = " +
					      std::to_string(e.n);
				else
					for (uint64_t j = 0; j < pv && why.empty() && !e.from; j++) {
						// Index j is position j only when the example starts at position 0, hence
						// the test of e.from in the loop. A byte not shown counts as 0, which ends
						// the walk there.
						int x = e.a && j < e.a->size() ? (*e.a)[j] : 0;
						int y = e.b && j < e.b->size() ? (*e.b)[j] : 0;
						if (x != y || x == 0)
							why = "the strings are decided at position " +
							      std::to_string(j);
					}
				return at + (why.empty() ? "" : ": " + why);
			}()};
	};
	bool ok = true;
	// At most one breach of the read rule is filed for a read; the solver is asked only about a
	// single byte near enough to be unfolded.
	if (w != 1) {
		e_->fail(kReads, in,
			 "a " + std::to_string(w) + "-byte read of " + name + " where one byte is the most",
			 s, c_.bool_val(true), false, position);
		ok = false;
	} else if (!checkable) {
		e_->fail(kReads, in,
			 "a read of " + name + " " + std::to_string(c) +
				 " positions past what the path compared",
			 s, c_.bool_val(true), false, position);
		ok = false;
	} else if (!smt.valid(s.path, allowed)) {
		e_->fail(kReads, in,
			 "a read of " + name + " at a position the contract does not let it read", s,
			 !allowed, false, position);
		ok = false;
	}
	// next is the least position the string may be read at: above all
	// it was read at, which is all a loop's invariant needs to say.
	z3::expr &next = which == 1 ? wk.next1 : wk.next2;
	// Skipping ahead is allowed, going back or repeating is not. After a read at position 4 next
	// is 5: a read at 6 passes and makes it 7, while another at 4 is a breach.
	z3::expr up = z3::uge(p, next);
	z3::expr after = (p + c_.bv_val(w, 64)).simplify();
	if (smt.valid(s.path, up)) {
		next = after;
	} else {
		e_->fail(kUpward, in, "a read of " + name + " below a position it read before", s, !up,
			 false, position);
		// After a breach the larger bound is kept, so that one low read does not loosen the check
		// for those that follow.
		next = z3::ite(z3::ugt(after, next), after, next).simplify();
	}
	// Reads below the base need no unfolding at a return, so they leave reach alone. A read at c =
	// 2 makes reach at least 3: positions 0, 1 and 2 from the base.
	if (c >= 0)
		wk.reach = std::max<unsigned>(wk.reach, unsigned(std::min<int64_t>(c + w, kMaxAhead)));
	// The stack assumption covers only bytes the contract reads, so a read that broke the rule
	// takes its value from the path's memory in general.
	if (!ok)
		return read_memory(smt, e_->inputs(), s, ea, w, false);
	// The byte is one the contract reads: by assumption it is not in the
	// stack, so what memory holds there is what lies outside it.  No
	// proof needs the assumption as a fact (the value is the outside
	// memory's either way); the counterexamples state it for the bytes
	// they show.
	return s.outside(e_->inputs(), ea);
}

void StrncmpContract::store(State &s, const Insn &in, Access &a)
{
	if (a.in_frame())
		return;
	e_->fail(kWrites, in,
		 "a " + std::to_string(a.width) + "-byte write outside the routine's frame", s,
		 c_.bool_val(true), false,
		 [ea = a.ea, sp = e_->inputs().sp, sp_off = s.sp_off](const Example &e) {
			 // The distance from sp is taken as signed: 0xfffffff8 is shown as "sp - 8".
			 int64_t off = int32_t(uint32_t(e.value(ea - sp)));
			 return std::vector<std::string>{"wrote at address " + hex(e.value(ea)) + " (sp" +
							 signed_offset(off) + ", r1 = sp" +
							 signed_offset(sp_off) + ")"};
		 });
}

// ---------------------------------------------------------------------------
// Branches, calls, returns

void StrncmpContract::fork(State &s, const Insn &, const z3::expr &cond)
{
	Walk &w = walk(s);
	// Only the first branch whose condition mentions n is kept; report() names that place if a
	// report follows it.
	if (!w.looked_at_n && mentions(cond, "n")) {
		w.looked_at_n = true;
		w.n_branch = s.pc;
	}
}

// Asks whether the path still admits two non-null strings, not whether it requires them: one such
// input is enough for a breach.
void StrncmpContract::no_call(const Insn &in, const State &s)
{
	z3::expr both = s1_ != c_.bv_val(0, 32) && s2_ != c_.bv_val(0, 32);
	if (e_->smt().possible(s.path, both))
		e_->fail(kNoCall, in, "a call with both strings non-null", s, both);
}

void StrncmpContract::call(State &s, const Insn &in, const Call &c)
{
	// Checked for a call of any kind, before calls that stay inside the object are let go.
	no_call(in, s);
	if (c.kind != Call::Kind::Outside)
		return;
	if (c.symbol != kReportSymbol) {
		e_->fail(kReports_, in, "a call of " + c.symbol + ", which the contract does not make",
			 s, c_.bool_val(true));
		return;
	}
	report(s, in);
}

// A call of kReportSymbol: the report the contract makes at this point,
// with its five values, before any branch on n.
void StrncmpContract::report(State &s, const Insn &in)
{
	Walk &w = walk(s);
	Smt &smt = e_->smt();
	// Counted even if the report turns out wrong, because returned() compares the number made with
	// the number of null pointers.
	unsigned i = w.reports++;
	z3::expr zero = c_.bv_val(0, 32);
	z3::expr null1 = s1_ == zero, null2 = s2_ == zero;
	// The contract reports s1 first, then s2.
	z3::expr is1 = i == 0 ? null1 : c_.bool_val(false);
	// With both strings null, the first report is s1's and the second s2's. With only s2 null, the
	// first is s2's and a second matches neither condition. From the third on, both conditions are
	// false.
	z3::expr is2 = i == 0 ? (!null1 && null2) : i == 1 ? (null1 && null2) : c_.bool_val(false);
	// Which report this is, on the path: one for every input, or each
	// where the path allows both, checked where it holds.
	std::string nth = "report " + std::to_string(i + 1);
	std::vector<std::pair<int, z3::expr>> cases;
	// When the path settles whose report this is, the condition is plainly true. Otherwise each
	// possible owner is checked under its own condition, and any input on the path that calls for
	// neither is a breach.
	if (smt.valid(s.path, is1))
		cases.push_back({1, c_.bool_val(true)});
	else if (smt.valid(s.path, is2))
		cases.push_back({2, c_.bool_val(true)});
	else {
		for (int which : {1, 2})
			if (smt.possible(s.path, which == 1 ? is1 : is2))
				cases.push_back({which, which == 1 ? is1 : is2});
		if (smt.possible(s.path, !is1 && !is2))
			e_->fail(kReports_, in, nth + " where the contract makes none", s, !is1 && !is2);
	}
	for (auto &[which, when] : cases) {
		const Report &want = kReports[which - 1];
		const char *wants[4] = {want.format, want.word, want.condition, want.file};
		std::string of = cases.size() > 1 ? " where it is s" + std::to_string(which) + "'s" : "";
		for (unsigned a = 0; a < 4; a++) {
			// Values 1 to 4 are in r3 to r6, in the order of wants, and are compared by content
			// rather than by address.
			std::optional<std::string> got = e_->object_string(s, s.r[3 + a]);
			std::string label = "value " + std::to_string(a + 1) + " (r" +
					    std::to_string(3 + a) + ") of " + nth;
			if (!got)
				e_->fail(kReports_, in, label + " is not a string of the object's data", s,
					 when);
			else if (*got != wants[a])
				e_->fail(kReports_, in,
					 label + " is \"" + *got + "\", not \"" + wants[a] + "\"" + of,
					 s, when);
		}
		// The line is a number, not a string, so it goes to the solver, and need hold only for the
		// inputs where this string's report is due.
		z3::expr line = s.r[7] == c_.bv_val(uint32_t(want.line), 32);
		if (!smt.valid(s.path, z3::implies(when, line)))
			e_->fail(kReports_, in,
				 "value 5 (r7) of " + nth + " is not line " + std::to_string(want.line) + of,
				 s, when && !line, false, [r7 = s.r[7]](const Example &e) {
					 return std::vector<std::string>{
						 "r7 = " + std::to_string(e.signed_value(r7))};
				 });
	}
	// Timing is judged apart from the values, so a late report with wrong values breaks both
	// properties.
	if (w.looked_at_n)
		e_->fail(kReportsFirst, in,
			 "a report after the branch on n at " + e_->where(e_->cfg().insn(w.n_branch)), s,
			 c_.bool_val(true));
}

void StrncmpContract::returned(State &s, const Insn &in)
{
	Walk &w = walk(s);
	Smt &smt = e_->smt();
	z3::expr zero = c_.bv_val(0, 32);
	z3::expr nonnull = s1_ != zero && s2_ != zero;
	// One position more than was read is unfolded. After three equal non-zero bytes from the base,
	// reach is 3, and a return because n ends there is decided by the test of n at the fourth
	// position, where nothing was read.
	z3::expr want = result_from(s, w.kb64, w.reach + 1, e_->fresh("beyond", 32));
	z3::expr ok = s.r[3] == want;
	auto got_wanted = [r3 = s.r[3]](const Example &ex) {
		const auto &e = static_cast<const WalkExample &>(ex);
		int32_t got = int32_t(e.value(r3));
		// reference() counts from position 0, so it cannot judge an example whose bytes begin
		// further on.
		auto wv = e.from ? std::nullopt : reference(e.a, e.b, e.n);
		return std::vector<std::string>{
			"got " + std::to_string(got) + ", wanted " +
			(wv ? std::to_string(*wv) : std::string("(undecided in the bytes shown)"))};
	};
	// One formula serves both cases; splitting it by the null test only decides which property a
	// wrong result is filed under. For a null s1 and an s2 starting with byte 97, the value wanted
	// is -97, or 0 when n is 0.
	if (!smt.valid(s.path, z3::implies(nonnull, ok)))
		e_->fail(kResult, in, "a result other than the contract's", s, nonnull && !ok, true,
			 got_wanted);
	if (!smt.valid(s.path, z3::implies(!nonnull, ok)))
		e_->fail(kNullResult, in, "a result other than the contract's", s, !nonnull && !ok,
			 true, got_wanted);

	// As many reports as null pointers.
	z3::expr count = z3::ite(s1_ == zero, c_.bv_val(1, 32), zero) +
			 z3::ite(s2_ == zero, c_.bv_val(1, 32), zero);
	// report() sees only the calls that are made; a report left out is caught here. With s1 null
	// and s2 not, the count is 1, so a return after none is a breach.
	z3::expr made = count == c_.bv_val(w.reports, 32);
	if (!smt.valid(s.path, made))
		e_->fail(kReports_, in,
			 "a return after " + std::to_string(w.reports) +
				 " reports where the contract makes another number",
			 s, !made);
}

} // namespace prove
