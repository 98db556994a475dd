/* SPDX-License-Identifier: ISC */
// smt.cpp: z3 queries with a time limit, and small expression helpers.
#include "smt.h"

#include <set>

namespace prove {

namespace {
constexpr size_t kRecent = 6;
}

Smt::Smt(z3::context &c) : c_(c) {}

z3::check_result Smt::check(const Path &path, const z3::expr &f,
			    z3::model *out)
{
	queries_++;
	z3::solver s(c_, "QF_UFBV");
	z3::params p(c_);
	// A single question about this routine takes milliseconds; the
	// limit only keeps a pathological one from hanging the proof, and
	// its "unknown" then fails whatever it was asked for.
	p.set("timeout", 20000u);
	s.set(p);
	for (const z3::expr &e : path)
		s.add(e);
	s.add(f);
	z3::check_result r = s.check();
	if (r == z3::unknown)
		gave_up_ = true;
	if (r == z3::sat) {
		z3::model m = s.get_model();
		recent_.push_front(m);
		if (recent_.size() > kRecent)
			recent_.pop_back();
		if (out)
			*out = m;
	}
	return r;
}

const z3::model *Smt::cached(const Path &path, const z3::expr &f)
{
	for (const z3::model &m : recent_) {
		if (!m.eval(f, true).is_true())
			continue;
		bool all = true;
		// The newest facts are the likeliest to fail.
		for (size_t i = path.size(); all && i-- > 0;)
			all = m.eval(path[i], true).is_true();
		if (all)
			return &m;
	}
	return nullptr;
}

bool Smt::valid(const Path &path, const z3::expr &f)
{
	z3::expr g = f.simplify();
	if (g.is_true())
		return true;
	if (cached(path, !g))
		return false;
	return check(path, !g, nullptr) == z3::unsat;
}

bool Smt::possible(const Path &path, const z3::expr &f)
{
	z3::expr g = f.simplify();
	if (g.is_false())
		return false;
	if (cached(path, g))
		return true;
	return check(path, g, nullptr) != z3::unsat;
}

std::optional<z3::model> Smt::model(const Path &path, const z3::expr &f)
{
	if (const z3::model *m = cached(path, f))
		return *m;
	z3::model m(c_);
	if (check(path, f, &m) == z3::sat)
		return m;
	return std::nullopt;
}

bool Smt::numeral(const z3::expr &e, uint64_t &v)
{
	if (!e.is_numeral())
		return false;
	return e.is_numeral_u64(v);
}

std::optional<uint64_t> Smt::constant(const Path &path, const z3::expr &e)
{
	z3::expr g = e.simplify();
	uint64_t v;
	if (numeral(g, v))
		return v;
	auto m = model(path, c_.bool_val(true));
	if (!m)
		return std::nullopt; // an infeasible path: nothing to say
	z3::expr val = m->eval(g, true);
	if (!numeral(val, v))
		return std::nullopt;
	if (!valid(path, g == val))
		return std::nullopt;
	return v;
}

bool mentions(const z3::expr &e, const std::string &name)
{
	std::set<unsigned> seen;
	std::vector<z3::expr> todo{e};
	while (!todo.empty()) {
		z3::expr x = todo.back();
		todo.pop_back();
		if (!seen.insert(x.id()).second)
			continue;
		if (x.is_const() && !x.is_numeral() &&
		    x.decl().name().str() == name)
			return true;
		if (x.is_app())
			for (unsigned i = 0; i < x.num_args(); i++)
				todo.push_back(x.arg(i));
	}
	return false;
}

} // namespace prove
