/* SPDX-License-Identifier: ISC */
// decode.cpp: instruction fields from the word, text from capstone.
#include "decode.h"
#include "insn_fields.h"

#include <capstone/capstone.h>

#include <cstdio>
#include <map>

namespace prove {

namespace {

// One row of the opcode tables. mem is left empty for an instruction that does not touch memory;
// later checks tell the two apart by whether mem.width is zero.
struct Entry {
	Op op;
	const char *name;
	MemForm mem;
};

// W is in bytes. The flags are update form, indexed form and sign extension, in that order, so
// ld(2, true, false, true) describes lhau.
MemForm ld(unsigned w, bool upd = false, bool idx = false, bool sign = false)
{
	MemForm m;
	m.width = w;
	m.update = upd;
	m.indexed = idx;
	m.sign = sign;
	return m;
}

// A store has no sign flag to pass, since nothing is extended on the way to memory.
MemForm st(unsigned w, bool upd = false, bool idx = false)
{
	MemForm m = ld(w, upd, idx);
	m.store = true;
	return m;
}

// Primary opcodes whose instruction needs no extended opcode.
const std::map<unsigned, Entry> &primary()
{
	// Built once, on first use, and never changed, so decode() may keep a pointer to a row.
	// Opcodes 19 and 31 are absent because the primary opcode alone does not name their
	// instruction.
	static const std::map<unsigned, Entry> t = {
		{7, {Op::Mulli, "mulli", {}}},
		{8, {Op::Subfic, "subfic", {}}},
		{10, {Op::Cmpli, "cmpli", {}}},
		{11, {Op::Cmpi, "cmpi", {}}},
		{12, {Op::Addic, "addic", {}}},
		{13, {Op::AddicRc, "addic.", {}}},
		{14, {Op::Addi, "addi", {}}},
		{15, {Op::Addis, "addis", {}}},
		{16, {Op::Bc, "bc", {}}},
		{18, {Op::B, "b", {}}},
		{20, {Op::Rlwimi, "rlwimi", {}}},
		{21, {Op::Rlwinm, "rlwinm", {}}},
		{23, {Op::Rlwnm, "rlwnm", {}}},
		{24, {Op::Ori, "ori", {}}},
		{25, {Op::Oris, "oris", {}}},
		{26, {Op::Xori, "xori", {}}},
		{27, {Op::Xoris, "xoris", {}}},
		{28, {Op::AndiRc, "andi.", {}}},
		{29, {Op::AndisRc, "andis.", {}}},
		{32, {Op::Lwz, "lwz", ld(4)}},
		{33, {Op::Lwzu, "lwzu", ld(4, true)}},
		{34, {Op::Lbz, "lbz", ld(1)}},
		{35, {Op::Lbzu, "lbzu", ld(1, true)}},
		{36, {Op::Stw, "stw", st(4)}},
		{37, {Op::Stwu, "stwu", st(4, true)}},
		{38, {Op::Stb, "stb", st(1)}},
		{39, {Op::Stbu, "stbu", st(1, true)}},
		{40, {Op::Lhz, "lhz", ld(2)}},
		{41, {Op::Lhzu, "lhzu", ld(2, true)}},
		{42, {Op::Lha, "lha", ld(2, false, false, true)}},
		{43, {Op::Lhau, "lhau", ld(2, true, false, true)}},
		{44, {Op::Sth, "sth", st(2)}},
		{45, {Op::Sthu, "sthu", st(2, true)}},
		{46, {Op::Lmw, "lmw", [] { MemForm m = ld(4); m.multiple = true; return m; }()}},
		{47, {Op::Stmw, "stmw", [] { MemForm m = st(4); m.multiple = true; return m; }()}},
	};
	return t;
}

// Opcode 19, by its 10-bit extended opcode.
const std::map<unsigned, Entry> &op19()
{
	static const std::map<unsigned, Entry> t = {
		{0, {Op::Mcrf, "mcrf", {}}},
		{16, {Op::Bclr, "bclr", {}}},
		{33, {Op::Crnor, "crnor", {}}},
		{129, {Op::Crandc, "crandc", {}}},
		{193, {Op::Crxor, "crxor", {}}},
		{225, {Op::Crnand, "crnand", {}}},
		{257, {Op::Crand, "crand", {}}},
		{289, {Op::Creqv, "creqv", {}}},
		{417, {Op::Crorc, "crorc", {}}},
		{449, {Op::Cror, "cror", {}}},
		{528, {Op::Bcctr, "bcctr", {}}},
	};
	return t;
}

// Opcode 31 arithmetic, by its 9-bit extended opcode (the OE bit apart).
const std::map<unsigned, Entry> &op31_xo()
{
	// Leaving out the OE bit lets both forms of an instruction share a row: add is 266 in ten bits
	// and 778 with OE set, and both give 266 in nine. The OE forms are then turned away by
	// unrunnable().
	static const std::map<unsigned, Entry> t = {
		{8, {Op::Subfc, "subfc", {}}},
		{10, {Op::Addc, "addc", {}}},
		{11, {Op::Mulhwu, "mulhwu", {}}},
		{40, {Op::Subf, "subf", {}}},
		{75, {Op::Mulhw, "mulhw", {}}},
		{104, {Op::Neg, "neg", {}}},
		{136, {Op::Subfe, "subfe", {}}},
		{138, {Op::Adde, "adde", {}}},
		{200, {Op::Subfze, "subfze", {}}},
		{202, {Op::Addze, "addze", {}}},
		{232, {Op::Subfme, "subfme", {}}},
		{234, {Op::Addme, "addme", {}}},
		{235, {Op::Mullw, "mullw", {}}},
		{266, {Op::Add, "add", {}}},
		{459, {Op::Divwu, "divwu", {}}},
		{491, {Op::Divw, "divw", {}}},
	};
	return t;
}

// Opcode 31, the rest, by the 10-bit extended opcode.
const std::map<unsigned, Entry> &op31_x()
{
	// Here the top bit of the extended opcode belongs to the key: srw is 536, which in nine bits
	// would be 24, the key of slw.
	static const std::map<unsigned, Entry> t = {
		{0, {Op::Cmp, "cmp", {}}},
		{19, {Op::Mfcr, "mfcr", {}}},
		{23, {Op::Lwzx, "lwzx", ld(4, false, true)}},
		{24, {Op::Slw, "slw", {}}},
		{26, {Op::Cntlzw, "cntlzw", {}}},
		{28, {Op::And, "and", {}}},
		{32, {Op::Cmpl, "cmpl", {}}},
		{55, {Op::Lwzux, "lwzux", ld(4, true, true)}},
		{60, {Op::Andc, "andc", {}}},
		{87, {Op::Lbzx, "lbzx", ld(1, false, true)}},
		{119, {Op::Lbzux, "lbzux", ld(1, true, true)}},
		{124, {Op::Nor, "nor", {}}},
		{144, {Op::Mtcrf, "mtcrf", {}}},
		{151, {Op::Stwx, "stwx", st(4, false, true)}},
		{183, {Op::Stwux, "stwux", st(4, true, true)}},
		{215, {Op::Stbx, "stbx", st(1, false, true)}},
		{247, {Op::Stbux, "stbux", st(1, true, true)}},
		{279, {Op::Lhzx, "lhzx", ld(2, false, true)}},
		{284, {Op::Eqv, "eqv", {}}},
		{311, {Op::Lhzux, "lhzux", ld(2, true, true)}},
		{316, {Op::Xor, "xor", {}}},
		{339, {Op::Mfspr, "mfspr", {}}},
		{343, {Op::Lhax, "lhax", ld(2, false, true, true)}},
		{375, {Op::Lhaux, "lhaux", ld(2, true, true, true)}},
		{407, {Op::Sthx, "sthx", st(2, false, true)}},
		{412, {Op::Orc, "orc", {}}},
		{439, {Op::Sthux, "sthux", st(2, true, true)}},
		{444, {Op::Or, "or", {}}},
		{467, {Op::Mtspr, "mtspr", {}}},
		{476, {Op::Nand, "nand", {}}},
		{536, {Op::Srw, "srw", {}}},
		{792, {Op::Sraw, "sraw", {}}},
		{824, {Op::Srawi, "srawi", {}}},
		{922, {Op::Extsh, "extsh", {}}},
		{954, {Op::Extsb, "extsb", {}}},
	};
	return t;
}

// The relocations a 16-bit immediate field may carry, and a branch field.
bool field16_reloc(uint32_t type)
{
	switch (type) {
	case R_PPC_ADDR16_LO: case R_PPC_ADDR16_HI: case R_PPC_ADDR16_HA:
	case R_PPC_REL16_LO: case R_PPC_REL16_HI: case R_PPC_REL16_HA:
		return true;
	}
	return false;
}

// The instructions with a 16-bit immediate that are not loads or stores. decode() accepts those
// separately, by their memory width.
bool takes_field16(Op op)
{
	switch (op) {
	case Op::Addi: case Op::Addis: case Op::Addic: case Op::AddicRc:
	case Op::Subfic: case Op::Mulli: case Op::Ori: case Op::Oris:
	case Op::Xori: case Op::Xoris: case Op::AndiRc: case Op::AndisRc:
	case Op::Cmpi: case Op::Cmpli:
		return true;
	default:
		return false;
	}
}

} // namespace

// Throws if capstone gives no handle, so a Decoder that exists has one to decode with and to
// close.
Decoder::Decoder()
{
	csh h;
	if (cs_open(CS_ARCH_PPC, cs_mode(CS_MODE_32 | CS_MODE_BIG_ENDIAN), &h) !=
	    CS_ERR_OK)
		throw std::runtime_error("capstone cannot open a PowerPC decoder");
	cs_handle_ = h;
}

Decoder::~Decoder()
{
	// cs_close() takes the handle's address and clears it, hence the local copy.
	csh h = cs_handle_;
	cs_close(&h);
}

namespace {

// Why a decoded instruction cannot be run as the architecture has it, or
// "" when it can: the forms the architecture calls invalid, and those the
// semantics leave out, are told apart here, from the fields alone, so
// that the decode check meets them wherever they stand.
std::string unrunnable(const Insn &in)
{
	const MemForm &m = in.mem;
	if (m.width) {
		// lmw loads rD through r31, so with rD = 29 a base of r29, r30 or r31 would be overwritten
		// by the load itself. stmw only reads its registers and has no such case.
		if (m.multiple)
			return in.op == Op::Lmw && in.ra >= in.rt && in.ra != 0
				       ? "lmw with rA among the registers it loads (invalid form)"
				       : "";
		// An update writes the address back to rA. A load would then write rA twice if it were
		// also rD, while a store may name the same register for both, as the usual stwu r1 of a
		// prologue does.
		if (m.update && (in.ra == 0 || (!m.store && in.ra == in.rt)))
			return "update form with rA = 0 or rA = rD (invalid form)";
		return "";
	}
	switch (in.op) {
	case Op::Cmp: case Op::Cmpl: case Op::Cmpi: case Op::Cmpli:
		return in.l ? "a 64-bit compare (L = 1) on a 32-bit machine" : "";
	case Op::Add: case Op::Addc: case Op::Adde: case Op::Addme: case Op::Addze:
	case Op::Subf: case Op::Subfc: case Op::Subfe: case Op::Subfme:
	case Op::Subfze: case Op::Neg: case Op::Mullw:
		return in.oe ? "overflow-recording form (OE = 1) not modelled" : "";
	case Op::Divw: case Op::Divwu:
		if (in.oe)
			return "overflow-recording form (OE = 1) not modelled";
		// CR0 is undefined when the quotient is.
		return in.rc ? "divide with Rc = 1 not modelled" : "";
	case Op::Mfspr: case Op::Mtspr:
		// Special register 8 is LR and 9 is CTR.
		return in.spr == 8 || in.spr == 9
			       ? ""
			       : std::string(in.op == Op::Mfspr ? "mfspr" : "mtspr") +
					 " of special register " + std::to_string(in.spr) +
					 " not modelled";
	case Op::B: case Op::Bc:
		return in.aa ? "an absolute branch (not modelled)" : "";
	case Op::Bcctr:
		// In a conditional branch the rt bits hold the BO field, whose bit of value 4 means "leave
		// CTR alone". BO = 20, branch always, has it set; BO = 16, decrement and branch if not
		// zero, does not, and would change the register that gives the target.
		return !(in.rt & 4) ? "bcctr that decrements CTR (invalid form)" : "";
	default:
		return "";
	}
}

} // namespace

// Reads the fields, finds the instruction in the tables, works out a branch's target, applies the
// relocation and last asks unrunnable(). A word that is refused at any step comes back with why
// filled in rather than as an exception, so callers must look there before using the rest.
Insn Decoder::decode(const Object &obj, const Loc &at) const
{
	const Section &sec = obj.sections[at.sec];
	uint32_t offset = at.off;
	Insn in;
	in.at = at;
	// The offset is widened before 4 is added: in 32 bits, 0xfffffffc + 4 would be 0 and pass the
	// check.
	if (offset % 4 || size_t(offset) + 4 > sec.bytes.size()) {
		in.why = "no instruction here (outside the section or misaligned)";
		in.text = "?";
		return in;
	}
	const uint8_t *p = &sec.bytes[offset];
	// The word is put together in big-endian order whatever the host's own: bytes 38 21 00 10 give
	// 0x38210010.
	uint32_t w = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 |
		     uint32_t(p[2]) << 8 | p[3];
	in.word = w;

	char buf[64];
	// Stands as the text when capstone cannot read the word, so that a refused one can still be
	// shown.
	std::snprintf(buf, sizeof buf, ".long 0x%08x", w);
	in.text = buf;
	bool known_to_capstone = false;
	{
		cs_insn *ci = nullptr;
		// The section offset is passed as the address, so branch targets in the text are offsets
		// in the section too.
		if (cs_disasm(cs_handle_, p, 4, offset, 1, &ci) == 1) {
			in.text = std::string(ci->mnemonic) +
				  (ci->op_str[0] ? std::string(" ") + ci->op_str : "");
			known_to_capstone = true;
		}
		if (ci)
			cs_free(ci, 1);
	}

	// Fields are taken from the word before its format is known, and they overlap. Each means
	// something only for the instructions that have it; rt, for one, is the BO field in a
	// conditional branch.
	unsigned opcd = insn_get(w, INSN_OPCD);
	in.rt = insn_get(w, INSN_RT);
	in.ra = insn_get(w, INSN_RA);
	in.rb = insn_get(w, INSN_RB);
	in.d = uint16_t(insn_get(w, INSN_D));
	in.rc = insn_get(w, INSN_RC);
	in.lk = insn_get(w, INSN_LK);
	in.aa = insn_get(w, INSN_AA);
	in.oe = insn_get(w, INSN_OE);
	in.mb = insn_get(w, INSN_MB);
	in.me = insn_get(w, INSN_ME);
	in.crfd = insn_get(w, INSN_CRFD);
	in.crfs = insn_get(w, INSN_CRFS);
	in.l = insn_get(w, INSN_L);
	// The two halves of the special register number are stored swapped in the word, so it needs a
	// getter of its own.
	in.spr = insn_get_spr(w);
	in.crm = insn_get(w, INSN_FXM);
	in.bc = insn_get(w, INSN_BC);

	const Entry *e = nullptr;
	if (opcd == 19) {
		auto it = op19().find(insn_get(w, INSN_XO));
		if (it != op19().end())
			e = &it->second;
	} else if (opcd == 31) {
		// The full ten bits are tried first, then the nine without OE.
		auto it = op31_x().find(insn_get(w, INSN_XO));
		if (it != op31_x().end())
			e = &it->second;
		if (!e) {
			auto jt = op31_xo().find(insn_get(w, INSN_XO9));
			if (jt != op31_xo().end())
				e = &jt->second;
		}
		// isel has only five bits of extended opcode; the five above them name a condition bit.
		// With condition bit 2 the ten bits read 2 * 32 + 15 = 79, so no single key could stand
		// for it. No key in the two tables ends in those five bits, so trying it last hides
		// nothing.
		if (!e && insn_get(w, INSN_XO5) == 15) {
			static const Entry isel{Op::Isel, "isel", {}};
			e = &isel;
		}
	} else {
		auto it = primary().find(opcd);
		if (it != primary().end())
			e = &it->second;
	}
	if (!e) {
		in.why = "instruction not modelled";
		return in;
	}
	// The tables do not look at every bit of the word, so a match there counts only if capstone
	// also accepts it.
	if (!known_to_capstone) {
		in.why = "capstone does not recognise the word";
		return in;
	}
	in.op = e->op;
	in.name = e->name;
	in.mem = e->mem;

	if (in.op == Op::B)
		in.disp = insn_get_disp(w, INSN_LI);
	else if (in.op == Op::Bc)
		in.disp = insn_get_disp(w, INSN_BD);
	// The displacement is added modulo 2^32, which makes backward branches work: at 0x40 with -16
	// the target is 0x30. A relocation below may replace this place.
	if (in.op == Op::B || in.op == Op::Bc) {
		in.target.kind = Target::Kind::Place;
		in.target.place = {at.sec, offset + uint32_t(in.disp)};
	}

	// Relocations: a branch field is relocated at the instruction, a
	// 16-bit field at its second half.
	if (const Reloc *r = sec.reloc_at(offset)) {
		// A relocation at the instruction's first byte is accepted only on a branch, and only if
		// its type fits the width of that branch's field: 24 bits for b, 14 for bc.
		bool ok = (in.op == Op::B && (r->type == R_PPC_REL24 ||
					      r->type == R_PPC_PLTREL24 ||
					      r->type == R_PPC_LOCAL24PC)) ||
			  (in.op == Op::Bc && (r->type == R_PPC_REL14 ||
					       r->type == R_PPC_REL14_BRTAKEN ||
					       r->type == R_PPC_REL14_BRNTAKEN));
		if (!ok) {
			// op was already set from the table, so each refusal from here on must set it back to
			// Unknown.
			in.op = Op::Unknown;
			in.why = std::string("relocation ") + reloc_name(r->type) +
				 " on this instruction not modelled";
			return in;
		}
		in.reloc = r;
		const Symbol &s = obj.symbols[r->symbol];
		// Section -1 marks a symbol the object does not define: the target is known by name only.
		// Other negative sections are refused; for the rest the target is a place in this object,
		// and its kind stays as set above.
		if (s.section == -1) {
			in.target.kind = Target::Kind::Outside;
			in.target.symbol = s.name;
		} else if (s.section < 0) {
			in.op = Op::Unknown;
			in.why = "a branch to an absolute or common symbol (not modelled)";
			return in;
		} else {
			// The PLT relocation's addend says where r30 points, not
			// where the call goes.
			in.target.place = {s.section,
					   s.value + (r->type == R_PPC_PLTREL24 ? 0 : uint32_t(r->addend))};
		}
	} else if (const Reloc *r = sec.reloc_within(offset, 4)) {
		// The immediate is the low half of a big-endian word, so its relocation stands two bytes
		// in. One at any other byte, of another type or on an instruction without such a field is
		// refused.
		if (r->offset != offset + 2 || !field16_reloc(r->type) ||
		    !(takes_field16(in.op) || in.mem.width)) {
			in.op = Op::Unknown;
			in.why = std::string("relocation ") + reloc_name(r->type) +
				 " on this instruction not modelled";
			return in;
		}
		// An indexed load or store passes the test above on its memory width, yet its low half
		// holds rB and the extended opcode, not a displacement to relocate.
		if (in.mem.width && in.mem.indexed) {
			in.op = Op::Unknown;
			in.why = "relocation on an indexed load or store";
			return in;
		}
		in.reloc = r;
	}
	// Done last, when op, mem and the fields are all in place. This is also where an absolute
	// branch is dropped, whose target above was worked out as if it were relative.
	std::string why = unrunnable(in);
	if (!why.empty()) {
		in.op = Op::Unknown;
		in.why = why;
	}
	return in;
}

// Names the rows of each table. A name listed here can still have forms that unrunnable() refuses.
std::vector<std::string> Decoder::modelled()
{
	std::vector<std::string> out;
	for (auto *t : {&primary(), &op19(), &op31_xo(), &op31_x()})
		for (auto &kv : *t)
			out.push_back(kv.second.name);
	// isel is in none of the tables, so it is added by hand.
	out.push_back("isel");
	return out;
}

} // namespace prove
