/* SPDX-License-Identifier: ISC */
// abi.cpp: the registers kept, the stack, the calls.
#include "abi.h"

#include <sstream>

#include "replay.h"

namespace prove {

// Holds one property, the ABI's, to a routine in two ways. On symbolic paths, the engine's hooks
// ask the solver whether each condition holds under the path's constraints, and hand its negation
// to the engine as the failing case when it does not; on a concrete run, judge() compares the
// registers at entry and exit directly. callee_changes() is the other side of the same rules: it
// rewrites the state after a call to an outside function.
const Property Abi::kAbi{
	"abi",
	"abi: returns to its caller with r1, r2, r13-r31 and CR2-CR4 as on entry; the "
	"stack stays the assumed one; each call as the ABI wants it"};

// The register and frame parts of the second assumption are what callee_changes() models, so the
// two must change together.
std::vector<std::string> Abi::assumptions() const
{
	return {"nothing but the routine writes memory while it runs, except the outside "
		"functions it calls, while they run",
		"an outside function, if it returns, keeps what the ABI makes a callee keep "
		"(r1, r2, r13-r31, CR2-CR4, the caller's frame but its LR save word) and the "
		"object's sections (.got2 and .rodata are read-only once linked); it may "
		"change every other register and any other memory"};
}

void Abi::stack_moved(State &s, const Insn &in)
{
	// The offset is a plain number, not a solver term, so no query is needed: a bad one fails for
	// every input on the path, hence the condition true. It may run from -kStackBelow to 0, both
	// included.
	int32_t off = s.sp_off;
	if (off > 0 || off < -int32_t(Inputs::kStackBelow))
		e_->fail(kAbi, in,
			"r1 leaves the assumed stack (r1 = sp" +
				std::string(off < 0 ? " - " + std::to_string(-int64_t(off))
						    : " + " + std::to_string(off)) +
				")",
			s, e_->inputs().c.bool_val(true));
}

void Abi::call(State &s, const Insn &in, const Call &c)
{
	if (c.kind != Call::Kind::Outside)
		return;
	Smt &smt = e_->smt();
	z3::context &ctx = e_->inputs().c;
	z3::expr aligned = s.r[1].extract(3, 0) == ctx.bv_val(0, 4);
	if (!smt.valid(s.path, aligned))
		e_->fail(kAbi, in, "a call with r1 not 16-byte aligned", s, !aligned);
	// A variadic callee reads CR bit 6 to know whether floating-point
	// arguments came in registers; none do here, so it must be clear.
	if (!smt.valid(s.path, !s.cr[6]))
		e_->fail(kAbi, in,
			"a call with CR bit 6 not clear (the variadic callee would take "
			"floating-point arguments)",
			s, s.cr[6]);
	// A secure-PLT call stub finds the GOT through r30, which must point
	// where the relocation's addend says into this object's .got2.
	if (in.reloc && in.reloc->type == R_PPC_PLTREL24 && in.reloc->addend) {
		const Object &obj = e_->object();
		int got2 = -1;
		for (size_t j = 0; j < obj.sections.size(); j++)
			if (obj.sections[j].name == ".got2")
				got2 = int(j);
		// Without a .got2 section no value of r30 can be right, so the condition is false and the
		// call is reported.
		z3::expr ok = got2 < 0 ? ctx.bool_val(false)
				       : s.r[30] == e_->inputs().base.at(got2) +
							    ctx.bv_val(uint32_t(in.reloc->addend), 32);
		if (!smt.valid(s.path, ok)) {
			std::ostringstream a;
			a << std::hex << uint32_t(in.reloc->addend);
			e_->fail(kAbi, in, "a PLT call with r30 not at .got2+0x" + a.str(), s, !ok);
		}
	}
}

void Abi::returned(State &s, const Insn &in)
{
	const Inputs &i = e_->inputs();
	std::vector<std::pair<std::string, z3::expr>> kept;
	kept.push_back({"r1", s.r[1] == i.sp});
	kept.push_back({"r2", s.r[2] == i.gpr[2]});
	for (unsigned r = 13; r < 32; r++)
		kept.push_back({"r" + std::to_string(r), s.r[r] == i.gpr[r]});
	// Bits are numbered from CR0's first, four to a field, so 8 to 19 are CR2 to CR4.
	for (unsigned b = 8; b < 20; b++)
		kept.push_back({Engine::component_name(34 + int(b)), s.cr[b] == i.cr[b]});
	// One query settles the usual case where everything is kept; only if it fails is each register
	// and bit asked about, to name those that changed.
	z3::expr all = i.c.bool_val(true);
	for (auto &k : kept)
		all = all && k.second;
	if (!e_->smt().valid(s.path, all))
		for (auto &k : kept)
			if (!e_->smt().valid(s.path, k.second))
				e_->fail(kAbi, in, "a return with " + k.first + " not as on entry", s,
					!k.second);
}

void Abi::judge(const Run &run, std::vector<Breach> &out) const
{
	if (!run.entry)
		return;
	if (!run.exit) {
		out.push_back({&kAbi, "it did not return to its caller"});
		return;
	}
	auto hex = [](uint32_t v) {
		std::ostringstream o;
		o << "0x" << std::hex << v;
		return o.str();
	};
	std::vector<unsigned> kept{1, 2};
	for (unsigned r = 13; r < 32; r++)
		kept.push_back(r);
	for (unsigned r : kept)
		if (run.exit->r[r] != run.entry->r[r])
			out.push_back({&kAbi, "it returned with r" + std::to_string(r) + " = " +
						      hex(run.exit->r[r]) + ", " + hex(run.entry->r[r]) +
						      " on entry"});
	for (unsigned f = 2; f <= 4; f++) {
		// CR0 is the top nibble of the word: cr2 is at shift 20, cr3 at 16, cr4 at 12.
		unsigned shift = 28 - 4 * f;
		if ((run.exit->cr >> shift & 15) != (run.entry->cr >> shift & 15))
			out.push_back({&kAbi, "it returned with cr" + std::to_string(f) + " changed"});
	}
}

void Abi::callee_changes(Engine &e, State &s, const std::string &sym)
{
	z3::context &c = e.inputs().c;
	// Registers not listed keep their terms, which is how r1, r2 and r13-r31 survive the call;
	// CR2-CR4 are likewise left out below.
	for (unsigned r : {0u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u})
		s.r[r] = e.fresh("r" + std::to_string(r) + " after " + sym, 32);
	s.ctr = e.fresh("ctr after " + sym, 32);
	s.lr = e.fresh("lr after " + sym, 32);
	s.so = e.fresh_bool("so after call");
	s.ov = e.fresh_bool("ov after call");
	s.ca = e.fresh_bool("ca after call");
	for (unsigned f : {0u, 1u, 5u, 6u, 7u})
		for (unsigned b = 0; b < 4; b++)
			s.cr[4 * f + b] = e.fresh_bool("cr after call");
	Layer h(c);
	h.kind = Layer::Kind::Havoc;
	// The name must be new for each call: the solver takes equal names and sorts as one function,
	// which would make two calls leave the same memory.
	h.array = c.function(e.fresh_name("memory after " + sym).c_str(), c.bv_sort(32),
			     c.bv_sort(8));
	// One flag per byte from r1 up to the entry's sp + 8. Left out are the word at sp and the LR
	// save word at r1 + 4, which the callee may write. With sp_off = -16 the bytes kept are -16 to
	// -13, -8 to -1 and 4 to 7, the last being the routine's own saved LR.
	std::vector<bool> keep;
	for (int32_t o = s.sp_off; o < 8; o++)
		keep.push_back(((o < 0) || (o >= 4)) && !(o >= s.sp_off + 4 && o < s.sp_off + 8));
	// Joins neighbouring kept bytes into ranges of address and length; the example above gives
	// three, of 4, 8 and 4 bytes.
	for (size_t j = 0; j < keep.size();) {
		if (!keep[j]) {
			j++;
			continue;
		}
		size_t end = j;
		while (end < keep.size() && keep[end])
			end++;
		h.kept.push_back({e.inputs().sp + c.bv_val(int32_t(s.sp_off + int32_t(j)), 32),
				  uint32_t(end - j)});
		j = end;
	}
	s.mem.push_back(h);
}

} // namespace prove
