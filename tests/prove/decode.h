/* SPDX-License-Identifier: ISC */
// decode.h: 32-bit PowerPC instruction words to the instructions the
// executor models.
//
// Capstone names each instruction (its text in every message) and must
// recognise the word.  The fields the semantics use are read from the
// word itself, where insn_fields.h says the architecture lays them out:
// capstone 4 folds many encodings into extended mnemonics whose operands
// are not the instruction's fields (srwi, clrrwi, mr, li), and shows some
// immediates unsigned (addic. r5,r5,0xffff).
#ifndef PROVE_DECODE_H
#define PROVE_DECODE_H

#include <cstdint>
#include <string>
#include <vector>

#include "loader.h"

namespace prove {

enum class Op {
	Unknown,
	// Integer arithmetic and logic, immediate forms
	Mulli, Subfic, Cmpli, Cmpi, Addic, AddicRc, Addi, Addis,
	Ori, Oris, Xori, Xoris, AndiRc, AndisRc,
	// Rotates
	Rlwimi, Rlwinm, Rlwnm,
	// Branches and condition register logic
	Bc, B, Bclr, Bcctr, Mcrf, Crand, Crandc, Creqv, Crnand, Crnor, Cror,
	Crorc, Crxor,
	// Register forms
	Cmp, Cmpl, Add, Addc, Adde, Addme, Addze, Subf, Subfc, Subfe, Subfme,
	Subfze, Neg, Mullw, Mulhw, Mulhwu, Divw, Divwu, And, Andc, Or, Orc,
	Xor, Nand, Nor, Eqv, Extsb, Extsh, Cntlzw, Slw, Srw, Sraw, Srawi,
	Isel,
	// Special registers
	Mfspr, Mtspr, Mfcr, Mtcrf,
	// Loads and stores
	Lbz, Lbzu, Lbzx, Lbzux, Lhz, Lhzu, Lhzx, Lhzux, Lha, Lhau, Lhax,
	Lhaux, Lwz, Lwzu, Lwzx, Lwzux, Stb, Stbu, Stbx, Stbux, Sth, Sthu,
	Sthx, Sthux, Stw, Stwu, Stwx, Stwux, Lmw, Stmw,
};

// How a load or store reaches memory.
struct MemForm {
	unsigned width = 0;	// bytes; 0 for no memory access
	bool store = false;
	bool update = false;	// rA takes the effective address
	bool indexed = false;	// rA|0 + rB, else rA|0 + d
	bool sign = false;	// lha: sign-extended
	bool multiple = false;	// lmw, stmw
};

// Where a direct branch goes, as its field or its relocation says.
struct Target {
	enum class Kind { None, Place, Outside } kind = Kind::None;
	Loc place;		// Place: in a section of the object
	std::string symbol;	// Outside: a symbol the object does not define
};

struct Insn {
	Loc at;
	uint32_t word = 0;
	Op op = Op::Unknown;
	const char *name = "";	// the decoder's name of it, as --instructions lists it
	std::string text;	// capstone's, or the word when capstone has none
	std::string why;	// for Op::Unknown: what is not modelled, or the
				// form the architecture calls invalid

	// Fields, named as in the architecture.
	unsigned rt = 0, ra = 0, rb = 0;	// also rS, BO; BI; SH
	uint16_t d = 0;		// D, SIMM, UIMM (before any relocation)
	bool rc = false, oe = false, lk = false, aa = false;
	unsigned mb = 0, me = 0;
	int32_t disp = 0;	// branch displacement, sign-extended
	Target target;		// b, bc
	unsigned crfd = 0, crfs = 0, l = 0;	// l: the compares' L
	unsigned spr = 0, crm = 0, bc = 0;

	// A relocation of the 16-bit field (at offset + 2) or of the branch
	// field (at offset).
	const Reloc *reloc = nullptr;

	MemForm mem;
	bool is_branch() const
	{
		return op == Op::B || op == Op::Bc || op == Op::Bclr ||
		       op == Op::Bcctr;
	}
};

class Decoder {
public:
	Decoder();
	~Decoder();
	Decoder(const Decoder &) = delete;
	Decoder &operator=(const Decoder &) = delete;

	// The instruction at a place of an executable section.
	Insn decode(const Object &obj, const Loc &at) const;

	// Every instruction the executor models, by mnemonic, for the report.
	static std::vector<std::string> modelled();

private:
	size_t cs_handle_;
};


} // namespace prove

#endif
