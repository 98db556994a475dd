/* SPDX-License-Identifier: ISC */
// contract.cpp: the contract's walk, its reports, its reference.
#include "contract.h"

// The report values every test of the library checks.
#include "../expected_reports.h"

namespace prove {

z3::expr Contract::address(int which, const z3::expr &p64) const
{
	return str(which) + p64.extract(31, 0);
}

z3::expr Contract::byte(const State &s, int which, const z3::expr &p64) const
{
	z3::context &c = in_.c;
	return z3::ite(str(which) == c.bv_val(0, 32), c.bv_val(0, 8),
		       s.outside(in_, address(which, p64)));
}

z3::expr Contract::goes_on(const State &s, const z3::expr &p64) const
{
	z3::expr a = byte(s, 1, p64), b = byte(s, 2, p64);
	return a == b && a != in_.c.bv_val(0, 8);
}

z3::expr Contract::result_from(const State &s, const z3::expr &p64,
			       unsigned depth, const z3::expr &rest) const
{
	z3::context &c = in_.c;
	z3::expr r = rest;
	for (unsigned i = depth; i-- > 0;) {
		z3::expr p = (p64 + c.bv_val(i, 64)).simplify();
		z3::expr a = byte(s, 1, p), b = byte(s, 2, p);
		z3::expr diff = z3::zext(a, 24) - z3::zext(b, 24);
		r = z3::ite(p == n64(), c.bv_val(0, 32),
			    z3::ite(a != b, diff,
				    z3::ite(a == c.bv_val(0, 8), c.bv_val(0, 32), r)));
	}
	return r;
}

Contract::Report Contract::report_for(int which)
{
	if (which == 1)
		return {REPORT_FORMAT, "", REPORT_ON_S1, REPORT_SOURCE, REPORT_LINE_S1};
	return {REPORT_FORMAT, "", REPORT_ON_S2, REPORT_SOURCE, REPORT_LINE_S2};
}

std::optional<int32_t>
Contract::reference(const std::optional<std::vector<int>> &a,
		    const std::optional<std::vector<int>> &b, uint32_t n)
{
	static const std::vector<int> empty{0};
	const std::vector<int> &x = a ? *a : empty, &y = b ? *b : empty;
	for (uint64_t p = 0;; p++) {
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

} // namespace prove
