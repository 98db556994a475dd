/* SPDX-License-Identifier: ISC */
// report.cpp: counterexamples, the text of expressions and the result.
#include "report.h"

#include <map>
#include <sstream>

namespace prove {

const char *prop_title(Prop p)
{
	switch (p) {
	case Prop::Decode: return "decode: every instruction reached is modelled";
	case Prop::Result:
		return "result: for non-null s1, s2 and every n, the contract's value "
		       "(exact difference of the first differing bytes, 0 at a common "
		       "zero byte, 0 after n equal positions)";
	case Prop::Reads:
		return "reads: besides its frame and the object's data, only single-byte "
		       "loads of s1, s2 at positions the contract lets it read (below n, "
		       "every earlier position equal and non-zero)";
	case Prop::Upward:
		return "reads go upward: each string from its lowest address, each position once";
	case Prop::Writes: return "writes: nothing but the routine's own stack frame";
	case Prop::Abi:
		return "abi: returns to its caller with r1, r2, r13-r31 and CR2-CR4 as on "
		       "entry; the stack stays the assumed one; each call as the ABI wants it";
	case Prop::NoCall: return "no call on the comparison path (s1, s2 non-null)";
	case Prop::Reports:
		return "null: the calls made are exactly the reports, s1's first, each with "
		       "its five values (format, empty word, condition, file, line)";
	case Prop::ReportsFirst: return "null: the reports come before n is looked at";
	case Prop::NullResult:
		return "null: after the reports, a null string compares as the empty string, "
		       "never read";
	case Prop::Count: break;
	}
	return "?";
}

// ---------------------------------------------------------------------------
// Counterexamples

uint64_t Witness::value(const Example &e, const z3::expr &x) const
{
	z3::expr v = e.model.eval(x, true);
	uint64_t u = 0;
	if (v.is_numeral())
		v.is_numeral_u64(u);
	return u;
}

int64_t Witness::signed_value(const Example &e, const z3::expr &x) const
{
	uint64_t u = value(e, x);
	unsigned bits = x.get_sort().bv_size();
	if (bits < 64 && (u >> (bits - 1) & 1))
		return int64_t(u) - (int64_t(1) << bits);
	return int64_t(u);
}

std::optional<Witness::Example> Witness::find(const State &s, const z3::expr &bad,
					      bool close)
{
	z3::context &c = in_.c;
	z3::expr zero = c.bv_val(0, 32);
	Path p = s.path;
	p.push_back(bad);
	if (close) {
		// The walk decides by the first position the path did not read,
		// so that what the contract returns is a number.
		z3::expr w = (s.kb64 + c.bv_val(s.reach, 64)).simplify();
		Path q = p;
		q.push_back(!k_.goes_on(s, w));
		if (smt_.possible(q, c.bool_val(true)))
			p = q;
	}
	if (!smt_.possible(p, c.bool_val(true)))
		return std::nullopt;
	// As few trips of each loop as there can be: the first power of two
	// that allows some, then halving the gap.
	for (const z3::expr &t : s.trips) {
		uint64_t hi = 0;
		while (hi <= 0xffffffffull && !smt_.possible(p, z3::ule(t, c.bv_val(hi, 32))))
			hi = hi ? 2 * hi : 1;
		if (hi > 0xffffffffull)
			continue;
		uint64_t lo = hi / 2; // t <= lo is impossible, unless hi is 0 or 1
		if (hi <= 1)
			lo = hi;
		while (lo + 1 < hi) {
			uint64_t mid = lo + (hi - lo) / 2;
			if (smt_.possible(p, z3::ule(t, c.bv_val(mid, 32))))
				hi = mid;
			else
				lo = mid;
		}
		p.push_back(z3::ule(t, c.bv_val(hi, 32)));
	}
	auto m = smt_.model(p, c.bool_val(true));
	if (!m)
		return std::nullopt;
	Example probe{*m, {}, {}, 0, {}};
	uint64_t kb = value(probe, s.kb64);

	// Below the path's base every position is equal and non-zero, as the
	// loop invariant says: shown so, and outside the stack, as assumed.
	bool shown = kb == 0;
	if (kb > 0 && kb <= 2048) {
		Path q = p;
		for (uint64_t j = 0; j < kb; j++) {
			z3::expr pj = c.bv_val(j, 64);
			q.push_back(k_.goes_on(s, pj));
			q.push_back(!in_.in_stack(k_.address(1, pj)) && !in_.in_stack(k_.address(2, pj)));
		}
		if (smt_.possible(q, c.bool_val(true))) {
			p = q;
			shown = true;
		}
	}
	uint64_t len = kb + s.reach + 1;
	{
		// The bytes the contract goes on to read lie outside the stack.
		z3::expr prefix = c.bool_val(true);
		for (uint64_t j = kb; j < len; j++) {
			z3::expr pj = c.bv_val(j, 64);
			p.push_back(z3::implies(prefix && z3::ult(pj, k_.n64()),
						!in_.in_stack(k_.address(1, pj)) &&
							!in_.in_stack(k_.address(2, pj))));
			prefix = prefix && k_.goes_on(s, pj);
		}
	}

	// Readable inputs where they can be had: a filler letter below the
	// base, strings apart, a small n.
	z3::expr filler = c.bool_val(true);
	for (uint64_t j = 0; j < kb && j <= 2048; j++)
		filler = filler && k_.byte(s, 1, c.bv_val(j, 64)) == c.bv_val('a', 8);
	z3::expr apart = z3::ule(c.bv_val(0x10000, 32), in_.s2 - in_.s1) &&
			 z3::ule(c.bv_val(0x10000, 32), in_.s1 - in_.s2);
	z3::expr small = z3::ule(in_.n, c.bv_val(uint32_t(len + 15), 32));
	std::vector<z3::expr> tries = {filler && apart && small, filler && apart, filler,
				       apart && small, apart, small, c.bool_val(true)};
	std::optional<z3::model> final_model;
	for (const z3::expr &nice : tries)
		if ((final_model = smt_.model(p, nice)))
			break;
	if (!final_model)
		return std::nullopt;
	Example e{*final_model, {}, {}, 0, {}};
	e.n = uint32_t(value(e, in_.n));
	for (int which : {1, 2}) {
		std::optional<std::vector<int>> &str = which == 1 ? e.a : e.b;
		if (value(e, k_.str(which)) == 0)
			continue;
		str.emplace();
		for (uint64_t j = 0; j < len && j < 4096; j++) {
			int b = int(value(e, k_.byte(s, which, c.bv_val(j, 64))));
			str->push_back(b);
			if (b == 0)
				break;
		}
	}
	e.lines.push_back("n = " + std::to_string(e.n) +
			  (e.n > 9 ? " (" + [&] {
				  std::ostringstream o;
				  o << "0x" << std::hex << e.n;
				  return o.str();
			  }() + ")" : ""));
	for (int which : {1, 2}) {
		const auto &str = which == 1 ? e.a : e.b;
		std::string name = which == 1 ? "s1" : "s2";
		if (!str)
			e.lines.push_back(name + " = null");
		else
			e.lines.push_back(name + " = " + bytes_text(*str) +
					  (str->back() ? " ..." : ""));
	}
	if (e.a && e.b) {
		int64_t d = int32_t(uint32_t(value(e, in_.s2 - in_.s1)));
		if (d > -int64_t(len) && d < int64_t(len))
			e.lines.push_back("(s2 = s1" + std::string(d < 0 ? " - " : " + ") +
					  std::to_string(d < 0 ? -d : d) + ": the strings overlap)");
	}
	for (const z3::expr &t : s.trips)
		e.lines.push_back(t.to_string() + " = " + std::to_string(value(e, t)) + " trips");
	if (!shown)
		e.lines.push_back("(positions below " + std::to_string(kb) +
				  " stand for equal non-zero bytes; the solver's are not shown)");
	return e;
}

std::string bytes_text(const std::vector<int> &b)
{
	std::ostringstream o;
	char buf[8];
	bool printable = b.size() <= 40;
	for (size_t i = 0; i < b.size();) {
		size_t j = i;
		while (j < b.size() && b[j] == b[i])
			j++;
		if (i)
			o << ' ';
		std::snprintf(buf, sizeof buf, "%02x", b[i]);
		o << buf;
		if (j - i >= 4)
			o << '*' << j - i;
		else
			for (size_t k = i + 1; k < j; k++)
				o << ' ' << buf;
		i = j;
	}
	for (size_t i = 0; i < b.size(); i++)
		if ((b[i] < 0x20 || b[i] > 0x7e) && !(b[i] == 0 && i + 1 == b.size()))
			printable = false;
	if (printable && !b.empty()) {
		o << "  \"";
		for (int x : b)
			if (x)
				o << char(x);
		o << (b.back() == 0 ? "\\0\"" : "\"");
	}
	return o.str();
}

// ---------------------------------------------------------------------------
// Expressions as text

namespace {

std::string pretty_in(const z3::expr &e, bool top);

bool atomic(const z3::expr &e)
{
	return e.is_numeral() || (e.is_const() && !e.is_numeral()) ||
	       (e.is_app() && (e.decl().decl_kind() == Z3_OP_ZERO_EXT ||
			       e.decl().decl_kind() == Z3_OP_SELECT) &&
		atomic(e.arg(0)));
}

std::string number(const z3::expr &e)
{
	uint64_t v = 0;
	e.is_numeral_u64(v);
	unsigned bits = e.is_bv() ? e.get_sort().bv_size() : 64;
	int64_t s = int64_t(v);
	if (bits < 64 && (v >> (bits - 1) & 1))
		s = int64_t(v) - (int64_t(1) << bits);
	if (s > -65536 && s < 65536)
		return std::to_string(s);
	std::ostringstream o;
	o << "0x" << std::hex << v;
	return o.str();
}

bool negative_numeral(const z3::expr &e)
{
	return e.is_numeral() && number(e)[0] == '-';
}

std::string pretty_in(const z3::expr &e, bool top)
{
	auto wrap = [&](const std::string &s) { return top ? s : "(" + s + ")"; };
	if (e.is_numeral())
		return number(e);
	if (e.is_bool() && e.is_true())
		return "true";
	if (e.is_bool() && e.is_false())
		return "false";
	if (e.is_const())
		return e.decl().name().str();
	if (!e.is_app())
		return e.to_string();
	Z3_decl_kind k = e.decl().decl_kind();
	auto bin = [&](const char *op) {
		std::string s;
		for (unsigned i = 0; i < e.num_args(); i++)
			s += (i ? std::string(" ") + op + " " : "") + pretty_in(e.arg(i), false);
		return wrap(s);
	};
	switch (k) {
	case Z3_OP_BADD: {
		std::string s;
		// The constant last reads better: k = 4*t + 1.
		std::vector<z3::expr> terms;
		for (unsigned i = 0; i < e.num_args(); i++)
			if (!e.arg(i).is_numeral())
				terms.push_back(e.arg(i));
		for (unsigned i = 0; i < e.num_args(); i++)
			if (e.arg(i).is_numeral())
				terms.push_back(e.arg(i));
		for (size_t i = 0; i < terms.size(); i++) {
			const z3::expr &a = terms[i];
			bool neg = false;
			std::string t;
			if (negative_numeral(a)) {
				neg = true;
				t = number(a).substr(1);
			} else if (a.is_app() && a.decl().decl_kind() == Z3_OP_BMUL &&
				   a.num_args() == 2 && negative_numeral(a.arg(0))) {
				neg = true;
				std::string c = number(a.arg(0)).substr(1);
				t = (c == "1" ? "" : c + "*") + pretty_in(a.arg(1), false);
			} else {
				t = pretty_in(a, false);
			}
			if (i == 0)
				s = neg ? "-" + t : t;
			else
				s += (neg ? " - " : " + ") + t;
		}
		return wrap(s);
	}
	case Z3_OP_BMUL: {
		std::string s;
		for (unsigned i = 0; i < e.num_args(); i++)
			s += (i ? "*" : "") + pretty_in(e.arg(i), false);
		return s;
	}
	case Z3_OP_BSUB: return bin("-");
	case Z3_OP_BNEG: return "-" + pretty_in(e.arg(0), false);
	case Z3_OP_BLSHR: return bin(">>");
	case Z3_OP_BASHR: return bin(">>s");
	case Z3_OP_BSHL: return bin("<<");
	case Z3_OP_BAND: return bin("&");
	case Z3_OP_BOR: return bin("|");
	case Z3_OP_BXOR: return bin("^");
	case Z3_OP_BNOT: return "~" + pretty_in(e.arg(0), false);
	case Z3_OP_CONCAT:
		// A zero extension, as z3 writes it: the value itself.
		if (e.num_args() == 2 && e.arg(0).is_numeral() && number(e.arg(0)) == "0" &&
		    !(e.arg(1).is_app() && e.arg(1).decl().decl_kind() == Z3_OP_EXTRACT))
			return pretty_in(e.arg(1), top);
		// A logical shift right by a constant, as z3 writes it.
		if (e.num_args() == 2 && e.arg(0).is_numeral() && number(e.arg(0)) == "0" &&
		    e.arg(1).is_app() && e.arg(1).decl().decl_kind() == Z3_OP_EXTRACT) {
			z3::expr x = e.arg(1);
			unsigned hi = Z3_get_decl_int_parameter(e.ctx(), x.decl(), 0);
			unsigned lo = Z3_get_decl_int_parameter(e.ctx(), x.decl(), 1);
			if (hi + 1 == x.arg(0).get_sort().bv_size())
				return wrap(pretty_in(x.arg(0), false) + " >> " + std::to_string(lo));
		}
		// The low bits cleared, as z3 writes it: x & ~3.
		if (e.num_args() == 2 && e.arg(1).is_numeral() && number(e.arg(1)) == "0" &&
		    e.arg(0).is_app() && e.arg(0).decl().decl_kind() == Z3_OP_EXTRACT) {
			z3::expr x = e.arg(0);
			unsigned hi = Z3_get_decl_int_parameter(e.ctx(), x.decl(), 0);
			unsigned lo = Z3_get_decl_int_parameter(e.ctx(), x.decl(), 1);
			if (hi + 1 == x.arg(0).get_sort().bv_size() &&
			    e.arg(1).get_sort().bv_size() == lo && lo < 32)
				return wrap(pretty_in(x.arg(0), false) + " & ~" +
					    std::to_string((1ull << lo) - 1));
		}
		return bin("++");
	case Z3_OP_EXTRACT: {
		unsigned hi = Z3_get_decl_int_parameter(e.ctx(), e.decl(), 0);
		unsigned lo = Z3_get_decl_int_parameter(e.ctx(), e.decl(), 1);
		if (lo == 0 && hi == 31 && e.arg(0).is_app() &&
		    e.arg(0).decl().decl_kind() != Z3_OP_SELECT)
			return pretty_in(e.arg(0), top);
		return pretty_in(e.arg(0), false) + "[" + std::to_string(hi) + ":" +
		       std::to_string(lo) + "]";
	}
	case Z3_OP_ZERO_EXT: return pretty_in(e.arg(0), top);
	case Z3_OP_SIGN_EXT: return "sext(" + pretty_in(e.arg(0), true) + ")";
	case Z3_OP_ITE:
		return wrap(pretty_in(e.arg(0), false) + " ? " + pretty_in(e.arg(1), false) +
			    " : " + pretty_in(e.arg(2), false));
	case Z3_OP_SELECT:
		return pretty_in(e.arg(0), false) + "[" + pretty_in(e.arg(1), true) + "]";
	case Z3_OP_EQ: return bin("==");
	case Z3_OP_DISTINCT: return bin("!=");
	case Z3_OP_NOT: return "!" + pretty_in(e.arg(0), false);
	case Z3_OP_AND: return bin("&&");
	case Z3_OP_OR: return bin("||");
	case Z3_OP_ULEQ: return bin("<=");
	case Z3_OP_ULT: return bin("<");
	case Z3_OP_UGEQ: return bin(">=");
	case Z3_OP_UGT: return bin(">");
	case Z3_OP_SLEQ: return bin("<=s");
	case Z3_OP_SLT: return bin("<s");
	default:
		return e.to_string();
	}
}

} // namespace

std::string pretty(const z3::expr &e) { return pretty_in(e, true); }

// ---------------------------------------------------------------------------
// The result

unsigned print_report(std::ostream &out, const Object &obj, const std::string &routine,
		      const Inputs &in, const Outcome &o, bool quiet)
{
	unsigned passed = 0, failed = 0;
	std::ostringstream body;
	auto line = [&](bool ok, const std::string &title,
			const std::vector<std::string> &details) {
		(ok ? passed : failed)++;
		std::ostringstream b;
		b << (ok ? "ok    " : "FAIL  ") << title << "\n";
		for (const std::string &d : details)
			b << "      " << d << "\n";
		body << b.str();
		if (quiet && !ok)
			out << b.str();
	};

	std::vector<std::string> decode, stopped;
	std::set<std::string> seen;
	for (auto &st : o.stops) {
		if (!seen.insert(st.second).second)
			continue;
		if (st.first)
			decode.push_back(st.second);
		stopped.push_back("not proved on every path: one stopped at " + st.second);
	}
	line(decode.empty(),
	     std::string(prop_title(Prop::Decode)) + " (" + std::to_string(o.executed.size()) +
		     " instructions)",
	     decode);
	for (const LoopResult &l : o.loops)
		line(l.ok, l.title, l.details);
	for (int p = int(Prop::Result); p < int(Prop::Count); p++) {
		std::vector<std::string> details;
		unsigned shown = 0, more = 0;
		for (const Finding &f : o.findings) {
			if (int(f.prop) != p)
				continue;
			if (shown++ >= 3) {
				more++;
				continue;
			}
			details.push_back(f.what);
			for (const std::string &d : f.details)
				details.push_back("  " + d);
		}
		if (more)
			details.push_back("and " + std::to_string(more) + " more like these");
		bool ok = details.empty() && stopped.empty();
		if (details.empty())
			details = stopped;
		line(ok, prop_title(Prop(p)), details);
	}

	std::string proved;
	if (!failed) {
		std::string loops;
		for (const LoopResult &l : o.loops)
			loops += (loops.empty() ? "" : ", ") +
				 l.title.substr(13, l.title.find(" (") - 13);
		proved = "proved: " + routine + " in " + obj.name +
			 ", for every s1 and s2 (null or not, anywhere) and every n up to "
			 "0xffffffff: the contract's result; single-byte upward reads of the "
			 "bytes it may read only; writes to its own frame only; the ABI kept; "
			 "no call unless a pointer is null, and then exactly the reports, "
			 "before n is looked at" +
			 (loops.empty() ? std::string() : "; loops by induction at " + loops);
	} else {
		proved = "NOT proved: " + routine + " in " + obj.name + ": " +
			 std::to_string(failed) + " of " + std::to_string(passed + failed) +
			 " properties failed";
	}
	if (!quiet) {
		out << "prove: " << routine << " in " << obj.name << "\n";
		out << "assumed:\n";
		for (const std::string &a : in.assumption_text)
			out << "  - " << a << "\n";
		out << body.str();
		out << "prove (" << obj.name << "): " << passed << " passed, " << failed
		    << " failed, 0 skipped\n";
	}
	out << proved << "\n";
	return failed;
}

} // namespace prove
