/* SPDX-License-Identifier: ISC */
// contract.h: what teskns_strncmp must do, as one checker: the result,
// the read rule, the writes, no call on the comparison path, the reports
// and their values, and the position in the strings that its loops
// carry.  Every fact of the routine's contract is here; the engine, the
// ABI and the report know nothing of strings.
//
// Positions are 64-bit, so that "position k + c below n" never wraps;
// addresses are 32-bit, s + position, as the machine forms them.  A null
// string is the empty string: its byte at position 0 is 0, and it is
// never read.
//
// The result: walking positions p = 0, 1, ... the contract returns 0 at
// p = n, a(p) - b(p) where they differ, 0 where both are 0, and goes on
// otherwise.  When every position below k is equal and non-zero and
// k <= n, the walk from 0 reaches k with nothing decided, so its result
// is the walk's from k: that is how a result is checked after a loop,
// from the loop's position k, unfolding the walk as far as the path read
// and leaving what lies beyond as a free value.  A result that depends
// on that value is not proved.
#ifndef PROVE_CONTRACT_H
#define PROVE_CONTRACT_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "checker.h"
#include "engine.h"

namespace prove {

// An input of the routine, as a counterexample shows it: n and the bytes
// of each string (none for a null one), up to the first position the
// path did not read.
struct WalkExample : Example {
	using Example::Example;
	std::optional<std::vector<int>> a, b;	// from position FROM on
	uint64_t from = 0;	// positions below it: equal and non-zero, not shown
	uint32_t n = 0;
};

class StrncmpContract : public Contract {
public:
	explicit StrncmpContract(z3::context &c);

	std::vector<const Property *> properties() const override;
	std::vector<std::string> assumptions() const override;
	std::vector<std::pair<unsigned, std::string>> arguments() const override
	{
		return {{3, "s1"}, {4, "s2"}, {5, "n"}};
	}
	void attach(Engine &e) override;
	std::unique_ptr<CheckerData> start() override;
	std::optional<z3::expr> load(State &s, const Insn &in, Access &a) override;
	void store(State &s, const Insn &in, Access &a) override;
	void fork(State &s, const Insn &in, const z3::expr &cond) override;
	void call(State &s, const Insn &in, const Call &c) override;
	void returned(State &s, const Insn &in) override;
	std::unique_ptr<LoopPart> loop(const State &entry, const Generalization &g,
				       std::string &why_not) override;
	std::unique_ptr<Example> example(const State &s, const z3::expr &bad,
					 bool close) override;
	std::string verdict() const override;
	void judge(const Run &run, std::vector<Breach> &out) const override;

	// The assertion reports, s1's and s2's: the five values passed to
	// kReportSymbol, as the contract gives them.
	struct Report {
		const char *format, *word, *condition, *file;
		int line;
	};
	static const Report kReports[2];
	static constexpr const char *kReportSymbol = "teskns_kern_assert";

	// The contract on concrete strings (nullopt for a null one): the
	// result, or nullopt when the bytes given do not decide it.
	static std::optional<int32_t> reference(const std::optional<std::vector<int>> &a,
						const std::optional<std::vector<int>> &b,
						uint32_t n);

	static const Property kResult, kReads, kUpward, kWrites, kNoCall, kReports_,
		kReportsFirst, kNullResult;

private:
	friend class WalkLoop;
	// What the contract keeps about a path.  Every position below kb (BV64)
	// is known equal and non-zero in both strings; reach counts the positions
	// from kb on that the path may have read, which is as far as the walk
	// must be unfolded at a return.  next1/next2 are the lowest positions
	// each string may still be read at (upward reads).
	struct Walk : CheckerData {
		explicit Walk(z3::context &c)
		    : kb64(c.bv_val(0, 64)), kb32(c.bv_val(0, 32)), next1(c.bv_val(0, 64)),
		      next2(c.bv_val(0, 64)) {}
		z3::expr kb64, kb32, next1, next2;
		unsigned reach = 0;
		bool looked_at_n = false;	// a branch on n was taken
		Loc n_branch;
		unsigned reports = 0;		// calls of kReportSymbol so far
		std::unique_ptr<CheckerData> clone() const override
		{
			return std::make_unique<Walk>(*this);
		}
	};
	Walk &walk(State &s) const;
	const Walk &walk(const State &s) const;

	// The byte at position P of string 1 or 2, as the contract reads it
	// in the path's memory now.
	z3::expr byte(const State &s, int which, const z3::expr &p64) const;
	// Position P is equal and non-zero in both strings: the walk goes on.
	z3::expr goes_on(const State &s, const z3::expr &p64) const;
	// The walk's result from position P, unfolded over DEPTH positions,
	// REST for whatever lies beyond them.
	z3::expr result_from(const State &s, const z3::expr &p64, unsigned depth,
			     const z3::expr &rest) const;
	z3::expr address(int which, const z3::expr &p64) const;
	const z3::expr &str(int which) const { return which == 1 ? s1_ : s2_; }
	z3::expr n64() const { return z3::zext(n_, 32); }

	z3::expr string_read(State &s, const Insn &in, int which, int64_t c,
			     const z3::expr &ea, unsigned w);
	void no_call(const Insn &in, const State &s);
	void report(State &s, const Insn &in);

	z3::context &c_;
	Engine *e_ = nullptr;
	z3::expr s1_, s2_, n_;
};

} // namespace prove

#endif
