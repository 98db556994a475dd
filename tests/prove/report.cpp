/* SPDX-License-Identifier: ISC */
// report.cpp: the text of expressions and inputs, and the printed result.
#include "report.h"

#include <map>
#include <sstream>

namespace prove {

// Two passes over the same bytes: the first writes the hex and folds runs, the second decides
// whether quoted text may follow it. An empty vector gives an empty string.
std::string bytes_text(const std::vector<int> &b)
{
	std::ostringstream o;
	char buf[8];
	// Up to 40 elements may also be shown as text; a longer vector gets its hex only.
	bool printable = b.size() <= 40;
	for (size_t i = 0; i < b.size();) {
		size_t j = i;
		// The run of equal bytes is [i, j). It holds at least one element, so i = j below makes
		// progress.
		while (j < b.size() && b[j] == b[i])
			j++;
		if (i)
			o << ' ';
		std::snprintf(buf, sizeof buf, "%02x", b[i]);
		o << buf;
		// The count is decimal and folding starts at four: 61 five times gives "61*5", three times
		// "61 61 61".
		if (j - i >= 4)
			o << '*' << j - i;
		else
			for (size_t k = i + 1; k < j; k++)
				o << ' ' << buf;
		i = j;
	}
	// A zero is accepted only as the last element, where it reads as a terminator: 61 62 00 is
	// followed by "ab\0", while 61 00 62 gets no text.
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

// A value near zero is read as signed at its own width, others as unsigned hex: a 32-bit
// 0xfffffffc gives "-4", 0x10000 gives "0x10000".
std::string number(const z3::expr &e)
{
	uint64_t v = 0;
	e.is_numeral_u64(v);
	unsigned bits = e.is_bv() ? e.get_sort().bv_size() : 64;
	int64_t s = int64_t(v);
	// Two's complement by hand for narrow values: 8-bit 0xff becomes 255 - 256 = -1. At 64 bits
	// the cast above has already done it.
	if (bits < 64 && (v >> (bits - 1) & 1))
		s = int64_t(v) - (int64_t(1) << bits);
	if (s > -65536 && s < 65536)
		return std::to_string(s);
	std::ostringstream o;
	o << "0x" << std::hex << v;
	return o.str();
}

// The sign is read off number's text, so only -65535 to -1 count as negative. A 32-bit 0x80000000
// prints as hex and does not, which lets callers drop the first character as a minus sign.
bool negative_numeral(const z3::expr &e)
{
	return e.is_numeral() && number(e)[0] == '-';
}

// Recursive printer. TOP says that nothing around the expression can bind to its parts, so the
// outer parentheses are dropped; operands are printed with it false. Forms that vanish from the
// text, such as a zero extension, hand their own TOP on to the operand.
std::string pretty_in(const z3::expr &e, bool top)
{
	auto wrap = [&](const std::string &s) { return top ? s : "(" + s + ")"; };
	if (e.is_numeral())
		return number(e);
	if (e.is_bool() && e.is_true())
		return "true";
	if (e.is_bool() && e.is_false())
		return "false";
	// Numerals and true and false are also applications without arguments, so they must be caught
	// before this test or their declaration's name would be printed.
	if (e.is_const())
		return e.decl().name().str();
	// A quantifier or a bound variable has no declaration to switch on, so it is left to z3's own
	// text.
	if (!e.is_app())
		return e.to_string();
	Z3_decl_kind k = e.decl().decl_kind();
	// Takes any number of operands: a conjunction of three gives "a && b && c" in one pair of
	// parentheses.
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
		// A negative term is printed as a subtraction of its positive text: x plus a 32-bit
		// 0xfffffffc gives "x - 4", not a sum with a large hex number.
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
				// The coefficient is looked for as the first of two factors. -2 times y gives
				// "2*y" and -1 times y plain "y", the minus being carried by neg.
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
		// Products go without outer parentheses, unlike the other infix forms, so that a sum reads
		// "4*t + 1"; their own operands are still wrapped.
		return s;
	}
	case Z3_OP_BSUB: return bin("-");
	case Z3_OP_BNEG: return "-" + pretty_in(e.arg(0), false);
	case Z3_OP_BLSHR: return bin(">>");
	// A trailing s marks the signed operator, here and in "<=s" and "<s" below; the plain shift is
	// logical and the plain comparisons unsigned.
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
			// Parameter 0 of an extract is its highest bit and parameter 1 its lowest, both
			// included.
			unsigned hi = Z3_get_decl_int_parameter(e.ctx(), x.decl(), 0);
			unsigned lo = Z3_get_decl_int_parameter(e.ctx(), x.decl(), 1);
			// Only a slice that reaches the operand's top bit is a plain shift: zeros before
			// x[31:2] of a 32-bit x print as "x >> 2". A slice from the middle goes on to the
			// general form.
			if (hi + 1 == x.arg(0).get_sort().bv_size())
				return wrap(pretty_in(x.arg(0), false) + " >> " + std::to_string(lo));
		}
		// The low bits cleared, as z3 writes it: x & ~3.
		if (e.num_args() == 2 && e.arg(1).is_numeral() && number(e.arg(1)) == "0" &&
		    e.arg(0).is_app() && e.arg(0).decl().decl_kind() == Z3_OP_EXTRACT) {
			z3::expr x = e.arg(0);
			unsigned hi = Z3_get_decl_int_parameter(e.ctx(), x.decl(), 0);
			unsigned lo = Z3_get_decl_int_parameter(e.ctx(), x.decl(), 1);
			// The zeros must be exactly as wide as the bits cut off, or the kept bits would have
			// moved. For x[31:2] followed by two zero bits, lo is 2 and the mask (1 << 2) - 1 = 3.
			if (hi + 1 == x.arg(0).get_sort().bv_size() &&
			    e.arg(1).get_sort().bv_size() == lo && lo < 32)
				return wrap(pretty_in(x.arg(0), false) + " & ~" +
					    std::to_string((1ull << lo) - 1));
		}
		return bin("++");
	case Z3_OP_EXTRACT: {
		unsigned hi = Z3_get_decl_int_parameter(e.ctx(), e.decl(), 0);
		unsigned lo = Z3_get_decl_int_parameter(e.ctx(), e.decl(), 1);
		// The low word of a computed value prints as the value itself, without a mark for the
		// truncation; a slice of an array read keeps its "[31:0]".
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
		// The brackets already enclose the index, so it is printed as a top expression: "m[p +
		// 4]".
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

namespace {

// ".text+0x48", without the function it lies in.
std::string offset_text(const Object &obj, const Loc &l)
{
	std::ostringstream o;
	o << obj.sections[l.sec].name << "+0x" << std::hex << l.off;
	return o.str();
}

} // namespace

// Both places are named when the induction point is not the loop's original head, so that the loop
// can still be found.
std::string loop_title(const Object &obj, const LoopResult &l)
{
	return "induction at " + obj.place(l.head) +
	       (l.head != l.orig ? " (in the loop whose head is " + obj.place(l.orig) + ")" : "") +
	       ", entered from " + obj.place(l.from) + ": " + l.verdict;
}

// The lines come in a fixed order, decoding, then the loops, then the listed properties, numbered
// through. They gather in body, because the header goes out only once all are judged.
unsigned print_report(std::ostream &out, const Proof &pr, const Outcome &o, bool quiet)
{
	unsigned passed = 0, failed = 0;
	std::ostringstream body;
	// A property: its details, then its result, a subtest's lines of the
	// protocol of every suite (tests/ktap); unindented with -q.
	const char *sub = quiet ? "" : "    ";
	auto line = [&](bool ok, const std::string &title, const std::vector<std::string> &details) {
		(ok ? passed : failed)++;
		std::ostringstream b;
		for (const std::string &d : details)
			b << sub << "# " << d << "\n";
		// The counter was raised just above, so the first line is number 1 and the last number
		// equals the count in the closing plan.
		b << sub << (ok ? "ok " : "not ok ") << passed + failed << " " << title << "\n";
		body << b.str();
		// Body is not printed when quiet, so a failure's block has to go out here.
		if (quiet && !ok)
			out << b.str();
	};

	std::vector<std::string> decode, stopped;
	std::set<std::string> seen;
	for (const Stop &st : o.stops) {
		// Paths that stopped for the same reason are reported once, keyed by the text alone.
		if (!seen.insert(st.why).second)
			continue;
		// An unmodelled instruction counts twice: it fails the decoding line and, through stopped,
		// keeps the properties below from passing.
		if (st.kind == Stop::Kind::Unmodelled)
			decode.push_back(st.why);
		stopped.push_back("not proved on every path: one stopped at " + st.why);
	}
	line(decode.empty(),
	     std::string(Engine::kDecode.title) + " (" + std::to_string(o.executed.size()) +
		     " instructions)",
	     decode);
	for (const LoopResult &l : o.loops)
		line(l.ok, loop_title(pr.obj, l), l.details);
	for (const Property *p : pr.properties) {
		std::vector<std::string> details;
		unsigned shown = 0, more = 0;
		for (const Finding &f : o.findings) {
			// Matched by address, so a finding must point at the very Property object that the
			// proof lists.
			if (f.prop != p)
				continue;
			// shown goes on counting past the limit, and more takes the rest: with a limit of 3,
			// five findings print three and "and 2 more like these".
			if (shown++ >= Engine::kShownFindings) {
				more++;
				continue;
			}
			details.push_back(f.what);
			for (const std::string &d : f.details)
				details.push_back("  " + d);
			if (!f.replay.empty())
				details.push_back("  " + f.replay);
		}
		if (more)
			details.push_back("and " + std::to_string(more) + " more like these");
		// No finding is not enough: a path that stopped early was not checked to its end, so any
		// stop fails the property too. The stop reasons then serve as its details, while a
		// property with findings shows only those.
		bool ok = details.empty() && stopped.empty();
		if (details.empty())
			details = stopped;
		line(ok, p->title, details);
	}

	std::string verdict;
	// failed includes the decoding line and the inductions, so "proved" needs these to hold as
	// well as the properties.
	if (!failed) {
		std::string loops;
		for (const LoopResult &l : o.loops)
			loops += (loops.empty() ? "" : ", ") + offset_text(pr.obj, l.head);
		verdict = "proved: " + pr.routine + " in " + pr.obj.name + ", " + pr.verdict +
			  (loops.empty() ? std::string() : "; loops by induction at " + loops);
	} else {
		verdict = "NOT proved: " + pr.routine + " in " + pr.obj.name + ": " +
			  std::to_string(failed) + " of " + std::to_string(passed + failed) +
			  " properties failed";
	}
	if (!quiet) {
		out << "# prove: " << pr.routine << " in " << pr.obj.name << "\n";
		out << "# assumed:\n";
		for (const std::string &a : pr.assumptions)
			out << "#   - " << a << "\n";
		out << sub << "KTAP version 1\n" << body.str();
		out << sub << "1.." << passed + failed << "\n";
		// Turns the verdict that follows into a diagnostic line; when quiet it is printed bare.
		out << "# ";
	}
	out << verdict << "\n";
	return failed;
}

} // namespace prove
