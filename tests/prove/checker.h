/* SPDX-License-Identifier: ISC */
// checker.h: what a property checker sees of the search, and what it
// gives back.
//
// The engine runs the routine's paths; the checkers judge them.  Each
// checker states its properties, keeps what it needs about a path in the
// path's state (CheckerData), and is told of every load, store, branch
// that forks, call and return, through the hooks below, before the
// engine goes on.  A failed property is a Finding, with a counterexample
// found from the solver's model only for what is reported.  A checker
// whose bookkeeping moves in loops (the contract's position in the
// strings) brings its part of each loop's invariant (LoopPart): the
// engine states the registers' part and runs the trips, the checker
// states and checks its own.
//
// The routine's contract is the one checker that also says what the
// inputs are (its arguments' names), what is assumed of them, and how
// an input is shown: every counterexample is the contract's.
#ifndef PROVE_CHECKER_H
#define PROVE_CHECKER_H

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "decode.h"
#include "state.h"

namespace prove {

class Engine;
struct Run;

struct Property {
	const char *name;	// short, as the faults and the replays name it
	const char *title;	// the report's line
};

// A concrete input on which a check fails, as the contract shows it.
struct Example {
	explicit Example(const z3::model &m) : model(m) {}
	virtual ~Example() = default;
	z3::model model;
	std::vector<std::string> lines;	// the input and its trips, as printed
	std::string replay;		// one line for tests/prove/replay, or ""
	uint64_t value(const z3::expr &x) const;
	int64_t signed_value(const z3::expr &x) const;
};
// What a check adds below the input: what the routine did on it.
using More = std::function<std::vector<std::string>(const Example &)>;

// What a replay of a counterexample showed the routine do against P.
struct Breach {
	const Property *prop;
	std::string what;
};

struct Finding {
	const Property *prop = nullptr;
	std::string what;			// one line: what went wrong, where
	std::vector<std::string> details;	// the counterexample
	std::string replay;
	// Fills details and replay: run only for what is reported, not for
	// what a loop's rejected candidate invariant found on its way.
	std::function<void(Finding &)> example;
};

// A load or store, as the checkers see it.  Where it falls is found when
// first asked, so that a checker that knows the address at once costs
// the solver nothing.
class Access {
public:
	Access(Engine &e, const State &s, const z3::expr &ea, unsigned width,
	       int32_t frame_low);
	const z3::expr ea;
	const unsigned width;
	// Within the routine's frame: from r1 (FRAME_LOW below the caller's
	// stack pointer) up to it, or the LR save word above it.
	bool in_frame();
	// Within the object's constant data (read-only sections and .got2):
	// the section, the offset when it is one, and a relocation that
	// rewrites any of the bytes.
	struct Data {
		int sec = 0;
		std::optional<uint32_t> off;
		const Reloc *reloc = nullptr;
	};
	const std::optional<Data> &data();

private:
	Engine &e_;
	const State &s_;
	int32_t low_;
	std::optional<bool> frame_;
	bool data_known_ = false;
	std::optional<Data> data_;
};

struct Call {
	enum class Kind { Local, Outside } kind;
	Loc place;		// Local: the function of the object called
	std::string symbol;	// Outside
};

// What one trip from unknown values shows each register and bit does:
// components 0-31 are the GPRs (Engine::component).
struct Generalization {
	enum class Kind { Same, Strided, Unknown };
	std::vector<Kind> kind;
	std::vector<int64_t> stride;
};

// How a candidate invariant did: whether it held on entry, whether every
// trip came back to it (nothing broken, no path stopped), and whether the
// trips met findings.
struct TrialResult {
	bool base = false, inductive = false, findings = false;
};

// The checks at the end of a trip, the engine's and the checkers'.
class Need {
public:
	virtual ~Need() = default;
	// COND must hold on the path: WHAT, if not.
	virtual bool require(const z3::expr &cond, const std::string &what) = 0;
	virtual void broken(const std::string &what) = 0;
	// Whether an earlier check of this trip broke.
	virtual bool any() const = 0;
};

class LoopPart {
public:
	virtual ~LoopPart() = default;
	// Moves to the next candidate, given how the last one did (null at
	// first); false when there is none left.
	virtual bool next(const TrialResult *last) = 0;
	// Why the candidate does not hold on entry, or nullopt.
	virtual std::optional<std::string> refuted(const State &entry) = 0;
	// The checker's data and facts at the head of trip T.
	virtual void head(State &h, const z3::expr &t) = 0;
	// A trip from H came back to the head as S: the invariant at t + 1.
	virtual void close(const State &s, const State &h, Need &need) = 0;
	// The candidate, for the reasons a loop is not proved.
	virtual std::string name() const = 0;
	// The invariant as printed, before the registers' lines and after.
	virtual std::vector<std::string> describe(const State &h, bool after) const = 0;
};

class Checker {
public:
	virtual ~Checker() = default;
	// Its properties, in the order the report prints them.
	virtual std::vector<const Property *> properties() const = 0;
	// What it assumes, as printed.
	virtual std::vector<std::string> assumptions() const { return {}; }
	// The engine it checks the paths of, before any path runs.
	virtual void attach(Engine &) {}
	// Its data for the path at the entry.
	virtual std::unique_ptr<CheckerData> start() { return nullptr; }

	// A load, before it happens: a checker that knows what it reads
	// gives its value, else the engine reads its memory.
	virtual std::optional<z3::expr> load(State &, const Insn &, Access &)
	{
		return std::nullopt;
	}
	virtual void store(State &, const Insn &, Access &) {}
	// A conditional branch that both ways are possible for.
	virtual void fork(State &, const Insn &, const z3::expr &) {}
	// r1 moved: State::sp_off is its new distance from the caller's.
	virtual void stack_moved(State &, const Insn &) {}
	virtual void call(State &, const Insn &, const Call &) {}
	virtual void returned(State &, const Insn &) {}
	// Its part of the invariant of a loop entered as ENTRY, or null:
	// with WHY_NOT set when it cannot state one, else when it has none.
	virtual std::unique_ptr<LoopPart> loop(const State &entry, const Generalization &,
					       std::string &why_not)
	{
		(void)entry;
		(void)why_not;
		return nullptr;
	}

	// What a run on the machine breaks of its properties, concretely.
	virtual void judge(const Run &, std::vector<Breach> &) const {}

	// Its slot in State::data.
	int slot = -1;
	template <class T> T &data(State &s) const { return *static_cast<T *>(s.data[slot].get()); }
	template <class T> const T &data(const State &s) const
	{
		return *static_cast<const T *>(s.data[slot].get());
	}
};

// The routine's contract: a checker that also names the inputs and shows
// them.
class Contract : public Checker {
public:
	// The argument registers and their names ({3, "s1"}, ...).
	virtual std::vector<std::pair<unsigned, std::string>> arguments() const = 0;
	// An input on which BAD holds on path S.  CLOSE: the input decides
	// by the first position the path did not read, so that the result the
	// contract wants of it is a number.
	virtual std::unique_ptr<Example> example(const State &s, const z3::expr &bad,
						 bool close) = 0;
	// The closing line of a proof that holds, after "proved: ".
	virtual std::string verdict() const = 0;
};

} // namespace prove

#endif
