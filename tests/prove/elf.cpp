/* SPDX-License-Identifier: ISC */
// elf.cpp: reading ELF32 big-endian relocatable objects, alone or as
// members of an ar archive.
#include "elf.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace prove {

namespace {

using Bytes = std::vector<uint8_t>;

// Turns the bytes of an object file or an archive into Object values that define a wanted symbol.
// read_objects tells the two apart by their magic, walks archive members in file order and hands
// the ELF ones to parse_elf. That builds sections first, then symbols, then relocations, because
// each stage holds indexes into the tables made before it. Multi-byte fields are read through be32
// and be16, which throw ElfError when a read would pass the end of the buffer. The lookup methods
// then search the finished tables by offset or name.
uint32_t be32(const Bytes &b, size_t at)
{
	if (at + 4 > b.size())
		throw ElfError("truncated ELF file");
	return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 |
	       uint32_t(b[at + 2]) << 8 | b[at + 3];
}

uint16_t be16(const Bytes &b, size_t at)
{
	if (at + 2 > b.size())
		throw ElfError("truncated ELF file");
	return uint16_t(b[at] << 8 | b[at + 1]);
}

// Ends at a NUL or at the end of the buffer, so an offset past the string table gives an empty
// string, not an error.
std::string cstring(const Bytes &b, size_t at)
{
	std::string s;
	while (at < b.size() && b[at])
		s += char(b[at++]);
	return s;
}

bool is_elf(const Bytes &b)
{
	// 52 bytes is the length of an ELF32 header, so parse_elf can index the identification bytes
	// directly once this holds.
	return b.size() >= 52 && b[0] == 0x7f && b[1] == 'E' && b[2] == 'L' &&
	       b[3] == 'F';
}

// One ELF32 big-endian PowerPC relocatable object.
Object parse_elf(const Bytes &b, const std::string &name)
{
	if (!is_elf(b))
		throw ElfError(name + ": not an ELF file");
	// Class 1 is 32-bit and data encoding 2 is big-endian. This comes before the first be16, whose
	// byte order would be wrong for any other file.
	if (b[4] != 1 || b[5] != 2)
		throw ElfError(name + ": not a 32-bit big-endian ELF file");
	if (be16(b, 16) != 1)
		throw ElfError(name + ": not a relocatable object");
	if (be16(b, 18) != 20)
		throw ElfError(name + ": not a PowerPC object");

	uint32_t shoff = be32(b, 32);
	uint16_t shentsize = be16(b, 46), shnum = be16(b, 48),
		 shstrndx = be16(b, 50);
	// 40 bytes is the stride used below to step through the headers, and shstrndx must be a valid
	// index before raw is read with it.
	if (shentsize != 40 || shnum == 0 || shstrndx >= shnum)
		throw ElfError(name + ": unexpected section header table");

	struct Raw {
		uint32_t name, type, flags, offset, size, link, info, align;
	};
	std::vector<Raw> raw(shnum);
	for (unsigned i = 0; i < shnum; i++) {
		size_t h = shoff + size_t(i) * 40;
		// The words at 12 (address) and 36 (entry size) are skipped: sections have no address yet,
		// and the loops below use fixed entry sizes of 16 and 12.
		raw[i] = {be32(b, h),	   be32(b, h + 4),  be32(b, h + 8),
			  be32(b, h + 16), be32(b, h + 20), be32(b, h + 24),
			  be32(b, h + 28), be32(b, h + 32)};
	}
	// Copies a section's bytes out of the file. NOBITS occupies no file space, so its result is
	// empty even when its size is not, and Section::size may exceed bytes.size().
	auto contents = [&](const Raw &r) {
		if (r.type == 8) // NOBITS
			return Bytes();
		if (size_t(r.offset) + r.size > b.size())
			throw ElfError(name + ": section beyond the file");
		return Bytes(b.begin() + r.offset, b.begin() + r.offset + r.size);
	};
	Bytes shstr = contents(raw[shstrndx]);

	Object obj;
	obj.name = name;
	// Sections keep their file index, the null section 0 included, so section numbers in symbols
	// and relocations can be used unchanged.
	obj.sections.resize(shnum);
	for (unsigned i = 0; i < shnum; i++) {
		Section &s = obj.sections[i];
		s.name = cstring(shstr, raw[i].name);
		s.type = raw[i].type;
		s.flags = raw[i].flags;
		s.size = raw[i].size;
		s.align = raw[i].align ? raw[i].align : 1;
		s.bytes = contents(raw[i]);
	}

	int symtab = -1;
	for (unsigned i = 0; i < shnum; i++)
		if (raw[i].type == 2) {
			// Reloc::symbol is a bare index into one symbol list, so a second table would make it
			// ambiguous.
			if (symtab >= 0)
				throw ElfError(name + ": more than one symbol table");
			symtab = int(i);
		}
	if (symtab < 0)
		throw ElfError(name + ": no symbol table");
	{
		Bytes syms = contents(raw[symtab]);
		if (raw[symtab].link >= shnum)
			throw ElfError(name + ": bad symbol string table");
		Bytes strs = contents(raw[raw[symtab].link]);
		// The null symbol at index 0 is kept too, so that positions in obj.symbols match the
		// indexes in relocations.
		for (size_t at = 0; at + 16 <= syms.size(); at += 16) {
			Symbol sym;
			sym.name = cstring(strs, be32(syms, at));
			sym.value = be32(syms, at + 4);
			sym.size = be32(syms, at + 8);
			// One byte packs both: 0x12 is type 2 (a function) with binding 1 (global).
			sym.type = syms[at + 12] & 15;
			sym.bind = syms[at + 12] >> 4;
			uint16_t shndx = be16(syms, at + 14);
			if (shndx == 0)
				sym.section = -1;
			else if (shndx < shnum)
				sym.section = shndx;
			else
				// Absolute and common symbols: nothing the
				// routine's code should refer to.
				sym.section = -2;
			// The section's name serves in messages. find_symbol passes over type 3, so such a
			// symbol is not mistaken for a routine of that name.
			if (sym.type == 3 && sym.section >= 0) // STT_SECTION
				sym.name = obj.sections[sym.section].name;
			obj.symbols.push_back(sym);
		}
	}

	for (unsigned i = 0; i < shnum; i++) {
		if (raw[i].type == 9)
			throw ElfError(name + ": REL relocations are not PowerPC's");
		if (raw[i].type != 4) // RELA
			continue;
		// info is the section being patched and link the symbol table used. Both are checked
		// before either is relied on.
		if (raw[i].info >= shnum || int(raw[i].link) != symtab)
			throw ElfError(name + ": bad relocation section");
		Bytes rel = contents(raw[i]);
		Section &target = obj.sections[raw[i].info];
		for (size_t at = 0; at + 12 <= rel.size(); at += 12) {
			Reloc r;
			r.offset = be32(rel, at);
			uint32_t info = be32(rel, at + 4);
			// The low byte is the type and the upper 24 bits the symbol: 0x0000050a is symbol 5
			// with R_PPC_REL24.
			r.type = info & 0xff;
			r.symbol = int(info >> 8);
			r.addend = int32_t(be32(rel, at + 8));
			if (r.symbol >= int(obj.symbols.size()))
				throw ElfError(name + ": relocation symbol out of range");
			target.relocs.push_back(r);
		}
		// More than one relocation section may patch the same target, so its whole list is sorted
		// again after each.
		std::sort(target.relocs.begin(), target.relocs.end(),
			  [](const Reloc &a, const Reloc &b) {
				  return a.offset < b.offset;
			  });
	}
	return obj;
}

Bytes read_file(const std::string &path)
{
	std::ifstream f(path, std::ios::binary);
	if (!f)
		throw ElfError(path + ": cannot open");
	return Bytes(std::istreambuf_iterator<char>(f),
		     std::istreambuf_iterator<char>());
}

std::string trim(std::string s)
{
	while (!s.empty() && s.back() == ' ')
		s.pop_back();
	return s;
}

} // namespace

const char *reloc_name(uint32_t type)
{
	switch (type) {
	case R_PPC_ADDR32: return "R_PPC_ADDR32";
	case R_PPC_ADDR16_LO: return "R_PPC_ADDR16_LO";
	case R_PPC_ADDR16_HI: return "R_PPC_ADDR16_HI";
	case R_PPC_ADDR16_HA: return "R_PPC_ADDR16_HA";
	case R_PPC_REL24: return "R_PPC_REL24";
	case R_PPC_REL14: return "R_PPC_REL14";
	case R_PPC_REL14_BRTAKEN: return "R_PPC_REL14_BRTAKEN";
	case R_PPC_REL14_BRNTAKEN: return "R_PPC_REL14_BRNTAKEN";
	case R_PPC_PLTREL24: return "R_PPC_PLTREL24";
	case R_PPC_LOCAL24PC: return "R_PPC_LOCAL24PC";
	case R_PPC_REL32: return "R_PPC_REL32";
	case R_PPC_REL16_LO: return "R_PPC_REL16_LO";
	case R_PPC_REL16_HI: return "R_PPC_REL16_HI";
	case R_PPC_REL16_HA: return "R_PPC_REL16_HA";
	}
	return "an unmodelled relocation";
}

const Reloc *Section::reloc_at(uint32_t offset) const
{
	// Matches only a relocation that starts exactly here. The pointer goes into relocs, so it
	// lasts only while that vector is unchanged.
	for (const Reloc &r : relocs)
		if (r.offset == offset)
			return &r;
	return nullptr;
}

uint32_t reloc_size(uint32_t type)
{
	switch (type) {
	case R_PPC_ADDR16_LO: case R_PPC_ADDR16_HI: case R_PPC_ADDR16_HA:
	case R_PPC_REL16_LO: case R_PPC_REL16_HI: case R_PPC_REL16_HA:
		return 2;
	}
	// Every other PowerPC relocation rewrites a word, or bits of one.
	return 4;
}

const Reloc *Section::reloc_within(uint32_t offset, uint32_t n) const
{
	// Tests two half-open ranges for overlap: a 2-byte relocation at 6 touches the word at 4,
	// since 8 > 4 and 6 < 8, but not the halfword at 4, since 6 < 6 fails.
	for (const Reloc &r : relocs)
		if (r.offset + reloc_size(r.type) > offset && r.offset < offset + n)
			return &r;
	return nullptr;
}

int Object::find_symbol(const std::string &want) const
{
	// Undefined entries are passed over, so an archive member that merely refers to the symbol is
	// not taken for the one that defines it.
	for (size_t i = 0; i < symbols.size(); i++)
		if (symbols[i].name == want && symbols[i].section >= 0 &&
		    symbols[i].type != 3)
			return int(i);
	return -1;
}

std::string Object::place(int section, uint32_t offset) const
{
	// Picks the nearest function symbol at or below the offset. With f at 0x40 in .text, offset
	// 0x48 gives ".text+0x48 (f+0x8)".
	const Symbol *best = nullptr;
	for (const Symbol &s : symbols)
		if (s.section == section && s.type == 2 && s.value <= offset &&
		    (!best || s.value > best->value))
			best = &s;
	std::ostringstream o;
	o << sections[section].name << "+0x" << std::hex << offset;
	if (best) {
		o << " (" << best->name;
		if (offset != best->value)
			o << "+0x" << std::hex << offset - best->value;
		o << ")";
	}
	return o.str();
}

std::vector<Object> read_objects(const std::string &path,
				 const std::string &symbol)
{
	Bytes b = read_file(path);
	std::vector<Object> out;
	// A single object without the symbol gives an empty list rather than an error, as an archive
	// without it does.
	if (is_elf(b)) {
		Object o = parse_elf(b, path);
		if (o.find_symbol(symbol) >= 0)
			out.push_back(std::move(o));
		return out;
	}
	static const char magic[] = "!<arch>\n";
	if (b.size() < 8 || std::memcmp(b.data(), magic, 8) != 0)
		throw ElfError(path + ": neither an ELF object nor an archive");

	std::string longnames;
	size_t at = 8;
	while (at + 60 <= b.size()) {
		std::string hname = trim(std::string(b.begin() + at, b.begin() + at + 16));
		std::string hsize = trim(std::string(b.begin() + at + 48, b.begin() + at + 58));
		if (b[at + 58] != '`' || b[at + 59] != '\n')
			throw ElfError(path + ": bad archive member header");
		size_t size = std::stoul(hsize);
		size_t data = at + 60;
		if (data + size > b.size())
			throw ElfError(path + ": truncated archive member");
		Bytes member(b.begin() + data, b.begin() + data + size);
		// "//" holds the names too long for a header, and must come before the members that refer
		// to it. "/" and "/SYM64/" are symbol indexes, not objects.
		if (hname == "//") {
			longnames.assign(member.begin(), member.end());
		} else if (hname != "/" && hname != "/SYM64/") {
			std::string mname = hname;
			if (mname.size() > 1 && mname[0] == '/' &&
			    isdigit((unsigned char)mname[1])) {
				// A header name of "/18" means the text from offset 18 of the long names up to the
				// newline. The closing "/" is dropped below, as for short names.
				size_t off = std::stoul(mname.substr(1));
				size_t end = longnames.find('\n', off);
				mname = longnames.substr(off, end - off);
			}
			if (!mname.empty() && mname.back() == '/')
				mname.pop_back();
			if (is_elf(member)) {
				Object o = parse_elf(member, path + "(" + mname + ")");
				if (o.find_symbol(symbol) >= 0)
					out.push_back(std::move(o));
			}
		}
		// Members start at even offsets, so one of 5 bytes is followed by a padding byte that its
		// size does not count.
		at = data + size + (size & 1);
	}
	return out;
}

} // namespace prove
