/* SPDX-License-Identifier: ISC */
// contract_loop.cpp: the contract's part of a loop's invariant.
//
// At the head of trip t the walk has reached position k = k0 + d * t:
// every position below k is equal and non-zero in both strings (the walk
// goes on past them), k + ahead <= n, and each string has been read
// below k + slack only (s1 and s2 apart).  The loop ends: each trip adds
// d >= 1 to k, and k <= n < 2^32 at every head.
//
// The candidates are tried for each d that a register's stride offers
// (a pointer into s1 or s2 first), ahead and the slacks starting at 0
// and growing, up to d, as the first broken check of the trip says: a
// broken bound, or findings under the candidate (a read at n, say), raise
// ahead; a string read past the next head raises its slack.  If a trip
// branches on n where the head said it had not, the search is run again
// with the head saying so.
#include <algorithm>

#include "contract.h"
#include "report.h"

namespace prove {

namespace {

constexpr unsigned kMaxReach = 512;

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

// The least position a string may be read at, at the head of trip T: on
// entry (T = 0) what the path had read, NEXT; later up to SLACK more than
// the trips' D positions each add.  BV64.
z3::expr read_below(const z3::expr &next, unsigned d, const z3::expr &t, unsigned slack)
{
	z3::context &c = next.ctx();
	z3::expr later = next + c.bv_val(d, 64) * z3::zext(t, 32) + c.bv_val(slack, 64);
	if (!slack)
		return later.simplify();
	return z3::ite(t == c.bv_val(0, 32), next, later).simplify();
}

} // namespace

class WalkLoop : public LoopPart {
public:
	WalkLoop(StrncmpContract &k, const State &s0, const Generalization &g)
	    : k_(k), w0_(k.walk(s0)), k0_(k.c_), t_(k.c_)
	{
		Smt &smt = k.e_->smt();
		z3::context &c = k.c_;
		// The position reached on entry: what the path knows equal and
		// non-zero beyond its own base.
		unsigned c0 = 0;
		while (c0 <= w0_.reach && c0 < kMaxReach &&
		       smt.valid(s0.path, k.goes_on(s0, (w0_.kb64 + c.bv_val(c0, 64)).simplify())))
			c0++;
		k0_ = (w0_.kb64 + c.bv_val(c0, 64)).simplify();

		// How many positions a trip compares: the stride of a pointer
		// into s1 or s2 first, then of any other register that moves.
		using K = Generalization::Kind;
		auto add = [&](int64_t st) {
			unsigned d = unsigned(st < 0 ? -st : st);
			if (d && std::find(ds_.begin(), ds_.end(), d) == ds_.end())
				ds_.push_back(d);
		};
		for (int i = 0; i < 32; i++)
			if (g.kind[i] == K::Strided && g.stride[i] > 0)
				for (int which : {1, 2})
					if (smt.constant(s0.path, s0.r[i] - k.str(which) - w0_.kb32))
						add(g.stride[i]);
		for (int i = 0; i < Engine::kComponents; i++)
			if (g.kind[i] == K::Strided)
				add(g.stride[i]);
		flag_ = w0_.looked_at_n;
	}
	bool usable() const { return !ds_.empty(); }

	bool next(const TrialResult *last) override
	{
		if (!last) {
			first_ = Weak::None;
			return !ds_.empty();
		}
		bool next_d = false;
		if (!last->base)
			next_d = true;
		else if (first_ == Weak::Read1)
			slack1_++;
		else if (first_ == Weak::Read2)
			slack2_++;
		else if (last->inductive || first_ == Weak::Bound || last->findings)
			// Findings under a candidate (a read at n, say) point at
			// a bound too weak as much as a broken bound does.
			ahead_++;
		else
			next_d = true;
		unsigned d = ds_[di_];
		if (ahead_ > d || slack1_ > d || slack2_ > d)
			next_d = true;
		if (next_d) {
			di_++;
			ahead_ = slack1_ = slack2_ = 0;
			if (di_ == ds_.size()) {
				if (pass_ > 0 || !mismatch_)
					return false;
				pass_ = 1; // a trip looks at n: say so at the head too
				flag_ = true;
				di_ = 0;
			}
		}
		first_ = Weak::None;
		return true;
	}

	std::optional<std::string> refuted(const State &entry) override
	{
		z3::context &c = k_.c_;
		z3::expr base = z3::ule(k0_ + c.bv_val(ahead_, 64), k_.n64());
		if (k_.e_->smt().valid(entry.path, base))
			return std::nullopt;
		return "on entry k = " + pretty(k0_) + ", and " + bound_text(ahead_) + " does not hold";
	}

	void head(State &h, const z3::expr &t) override
	{
		z3::context &c = k_.c_;
		unsigned d = ds_[di_];
		t_ = t;
		StrncmpContract::Walk &w = k_.walk(h);
		w.kb64 = (k0_ + c.bv_val(d, 64) * z3::zext(t, 32)).simplify();
		w.kb32 = (k0_.extract(31, 0) + c.bv_val(d, 32) * t).simplify();
		h.path.push_back(z3::ule(w.kb64 + c.bv_val(ahead_, 64), k_.n64()));
		// On entry, exactly what the path read; later at most the slack
		// past k.
		w.next1 = read_below(w0_.next1, d, t, slack1_);
		w.next2 = read_below(w0_.next2, d, t, slack2_);
		w.reach = 0;
		w.looked_at_n = flag_;
	}

	void close(const State &s, const State &h, Need &need) override
	{
		z3::context &c = k_.c_;
		unsigned d = ds_[di_];
		const StrncmpContract::Walk &sw = k_.walk(s), &hw = k_.walk(h);
		auto req = [&](const z3::expr &cond, const std::string &what, Weak weak) {
			bool first = !need.any();
			if (!need.require(cond, what) && first)
				first_ = weak;
		};
		for (unsigned j = 0; j < d; j++)
			req(k_.goes_on(s, (hw.kb64 + c.bv_val(j, 64)).simplify()),
			    "position k + " + std::to_string(j) + " is not known equal and non-zero",
			    Weak::Other);
		z3::expr k1 = (hw.kb64 + c.bv_val(d, 64)).simplify();
		req(z3::ule(k1 + c.bv_val(ahead_, 64), k_.n64()),
		    bound_text(ahead_) + " does not hold for the next trip's k = k + " +
			    std::to_string(d),
		    Weak::Bound);
		z3::expr t1 = t_ + c.bv_val(1, 32);
		req(z3::ule(sw.next1, read_below(w0_.next1, d, t1, slack1_)),
		    "s1 is read past what the next trip's head allows", Weak::Read1);
		req(z3::ule(sw.next2, read_below(w0_.next2, d, t1, slack2_)),
		    "s2 is read past what the next trip's head allows", Weak::Read2);
		if (sw.looked_at_n && !hw.looked_at_n) {
			mismatch_ = true;
			need.broken("the trip branches on n");
		}
	}

	std::string name() const override
	{
		return bound_text(ahead_) + ", " + std::to_string(ds_[di_]) + " positions a trip";
	}

	std::vector<std::string> describe(const State &h, bool after) const override
	{
		unsigned d = ds_[di_];
		if (after)
			return {"ends: each trip compares " + std::to_string(d) +
				(d == 1 ? " more position" : " more positions") + ", and " +
				bound_text(ahead_) + " holds at every head: at most n/" +
				std::to_string(d) + " trips"};
		const StrncmpContract::Walk &w = k_.walk(h);
		return {t_.to_string() + " counts the trips; position k = " + pretty(w.kb64) + ", " +
			bound_text(ahead_) +
			"; every position below k equal and non-zero in both strings, " +
			(slack1_ == slack2_ ? "each string read below " + plus_k(slack1_) + " only"
					    : "s1 read below " + plus_k(slack1_) + " only, s2 below " +
						      plus_k(slack2_))};
	}

private:
	// What broke first in the last trial, of this part's checks.
	enum class Weak { None, Bound, Read1, Read2, Other };

	StrncmpContract &k_;
	StrncmpContract::Walk w0_;	// the contract's data on entry
	z3::expr k0_, t_;
	std::vector<unsigned> ds_;
	size_t di_ = 0;
	unsigned ahead_ = 0, slack1_ = 0, slack2_ = 0;
	bool flag_ = false, mismatch_ = false;
	int pass_ = 0;
	Weak first_ = Weak::None;
};

std::unique_ptr<LoopPart> StrncmpContract::loop(const State &entry, const Generalization &g,
						std::string &why_not)
{
	auto p = std::make_unique<WalkLoop>(*this, entry, g);
	if (!p->usable()) {
		why_not = "no register moves from trip to trip: nothing counts the trips";
		return nullptr;
	}
	return p;
}

} // namespace prove
