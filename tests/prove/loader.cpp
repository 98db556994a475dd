/* SPDX-License-Identifier: ISC */
// loader.cpp: objects and archive members through libelf (Debian's
// libelf-dev), which reads the headers in the file's byte order.
#include "loader.h"

#include <fcntl.h>
#include <gelf.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

namespace prove {

namespace {

// Turns ELF files into plain structures that own their bytes, names and tables, so that they stay
// valid after libelf and the descriptor are closed. There are two ways in: relocatable objects,
// alone or in an archive, are parsed in full and kept when they define the wanted symbol, while a
// linked program is reduced to its loaded parts and named symbols. Both hold the open file in one
// scoped handle and report failure by throwing LoadError, which lets the handle's destructor clean
// up. The lookups at the end of each path are linear scans over the finished structures.
[[noreturn]] void fail(const std::string &name, const std::string &what)
{
	throw LoadError(name + ": " + what + (elf_errno() ? std::string(" (") +
						      elf_errmsg(-1) + ")" : ""));
}

// Takes the raw data, not the translated form, so that the bytes stay in the file's big-endian
// order whatever the host's.
std::vector<uint8_t> contents(Elf_Scn *scn, const GElf_Shdr &sh)
{
	// A NOBITS section has a size but no bytes in the file; its Section still records that size.
	if (sh.sh_type == SHT_NOBITS)
		return {};
	Elf_Data *d = elf_rawdata(scn, nullptr);
	if (!d || !d->d_buf)
		return {};
	const uint8_t *p = static_cast<const uint8_t *>(d->d_buf);
	return std::vector<uint8_t>(p, p + d->d_size);
}

// One ELF32 big-endian PowerPC relocatable object.
Object parse(Elf *e, const std::string &name)
{
	GElf_Ehdr eh;
	if (!gelf_getehdr(e, &eh))
		fail(name, "not an ELF file");
	if (eh.e_ident[EI_CLASS] != ELFCLASS32 || eh.e_ident[EI_DATA] != ELFDATA2MSB)
		fail(name, "not a 32-bit big-endian ELF file");
	if (eh.e_type != ET_REL)
		fail(name, "not a relocatable object");
	if (eh.e_machine != EM_PPC)
		fail(name, "not a PowerPC object");
	size_t shnum, shstrndx;
	if (elf_getshdrnum(e, &shnum) || elf_getshdrstrndx(e, &shstrndx))
		fail(name, "unreadable section header table");

	// The order matters: sections come first because section symbols borrow their names, and
	// symbols come before relocations, whose symbol numbers are checked against the finished
	// table.
	Object obj;
	obj.name = name;
	// Slot 0 stays a default Section, so that ELF section numbers index the vector unchanged.
	obj.sections.resize(shnum);
	std::vector<GElf_Shdr> hdr(shnum);
	for (size_t i = 1; i < shnum; i++) {
		Elf_Scn *scn = elf_getscn(e, i);
		if (!scn || !gelf_getshdr(scn, &hdr[i]))
			fail(name, "unreadable section header");
		Section &s = obj.sections[i];
		const char *n = elf_strptr(e, shstrndx, hdr[i].sh_name);
		s.name = n ? n : "";
		s.type = hdr[i].sh_type;
		s.flags = uint32_t(hdr[i].sh_flags);
		s.size = uint32_t(hdr[i].sh_size);
		// ELF lets both 0 and 1 mean no constraint; storing 1 keeps the alignment usable as a
		// divisor.
		s.align = hdr[i].sh_addralign ? uint32_t(hdr[i].sh_addralign) : 1;
		s.bytes = contents(scn, hdr[i]);
		// REL entries keep their addends in the section's bytes, whereas the loop below takes
		// addends from RELA entries.
		if (hdr[i].sh_type == SHT_REL)
			fail(name, "REL relocations are not PowerPC's");
	}

	// 0 can stand for "none found", since section 0 is the null one.
	size_t symtab = 0;
	for (size_t i = 1; i < shnum; i++)
		if (hdr[i].sh_type == SHT_SYMTAB) {
			if (symtab)
				fail(name, "more than one symbol table");
			symtab = i;
		}
	if (!symtab)
		fail(name, "no symbol table");
	Elf_Data *syms = elf_getdata(elf_getscn(e, symtab), nullptr);
	// An entry size of 0 gives an empty table instead of a division by zero.
	size_t nsyms = hdr[symtab].sh_entsize ? hdr[symtab].sh_size / hdr[symtab].sh_entsize : 0;
	for (size_t i = 0; i < nsyms; i++) {
		GElf_Sym gs;
		if (!gelf_getsym(syms, int(i), &gs))
			fail(name, "unreadable symbol");
		Symbol sym;
		const char *n = elf_strptr(e, hdr[symtab].sh_link, gs.st_name);
		sym.name = n ? n : "";
		sym.value = uint32_t(gs.st_value);
		sym.type = GELF_ST_TYPE(gs.st_info);
		if (gs.st_shndx == SHN_UNDEF)
			sym.section = -1;
		else if (gs.st_shndx < SHN_LORESERVE && gs.st_shndx < shnum)
			sym.section = gs.st_shndx;
		else
			// Absolute and common symbols: nothing the routine's
			// code should refer to.
			sym.section = -2;
		// ELF section symbols usually have no name of their own, so messages would otherwise show
		// an empty one.
		if (sym.type == STT_SECTION && sym.section >= 0)
			sym.name = obj.sections[sym.section].name;
		// Each entry is kept, the null one at index 0 too, because relocations refer to symbols by
		// position.
		obj.symbols.push_back(sym);
	}

	for (size_t i = 1; i < shnum; i++) {
		if (hdr[i].sh_type != SHT_RELA)
			continue;
		// For a RELA section, sh_info is the section it patches and sh_link the symbol table its
		// entries index.
		if (hdr[i].sh_info >= shnum || hdr[i].sh_link != symtab)
			fail(name, "bad relocation section");
		Elf_Data *d = elf_getdata(elf_getscn(e, i), nullptr);
		size_t count = hdr[i].sh_entsize ? hdr[i].sh_size / hdr[i].sh_entsize : 0;
		Section &target = obj.sections[hdr[i].sh_info];
		for (size_t j = 0; j < count; j++) {
			GElf_Rela gr;
			if (!gelf_getrela(d, int(j), &gr))
				fail(name, "unreadable relocation");
			Reloc r;
			r.offset = uint32_t(gr.r_offset);
			// gelf widens r_info to the 64-bit layout even for ELF32, so the GELF macros are the
			// ones that fit here, not the ELF32 ones.
			r.type = uint32_t(GELF_R_TYPE(gr.r_info));
			r.symbol = int(GELF_R_SYM(gr.r_info));
			r.addend = int32_t(gr.r_addend);
			if (r.symbol >= int(obj.symbols.size()))
				fail(name, "relocation symbol out of range");
			target.relocs.push_back(r);
		}
		// Sorting is stable so that relocations at one offset keep the file's order; reloc_at()
		// returns the first of them.
		std::stable_sort(target.relocs.begin(), target.relocs.end(),
				 [](const Reloc &a, const Reloc &b) { return a.offset < b.offset; });
	}
	return obj;
}

// How many bytes a relocation of TYPE rewrites.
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
	// Matches the exact start: a halfword relocation at 0x12 is not found by asking for 0x10, the
	// start of its instruction.
	for (const Reloc &r : relocs)
		if (r.offset == offset)
			return &r;
	return nullptr;
}

const Reloc *Section::reloc_within(uint32_t offset, uint32_t n) const
{
	// Two half-open ranges overlap when each starts before the other ends. With R_PPC_ADDR16_HA at
	// 0x12, which covers 0x12 and 0x13, asking for 4 bytes at 0x10 finds it (0x14 > 0x10 and 0x12
	// < 0x14); asking at 0x14 does not.
	for (const Reloc &r : relocs)
		if (r.offset + reloc_size(r.type) > offset && r.offset < offset + n)
			return &r;
	return nullptr;
}

int Object::find_symbol(const std::string &want) const
{
	// Undefined, absolute and common symbols have negative sections and are passed over, and so
	// are section symbols, whose borrowed names could match. The first match wins.
	for (size_t i = 0; i < symbols.size(); i++)
		if (symbols[i].name == want && symbols[i].section >= 0 &&
		    symbols[i].type != STT_SECTION)
			return int(i);
	return -1;
}

std::string Object::place(const Loc &l) const
{
	// Picks the function symbol with the highest start not above the offset. With functions at 0
	// and 0x40, offset 0x48 gives the second one and "+0x8". Symbol sizes are not consulted, so
	// padding after a function is named after it.
	const Symbol *best = nullptr;
	for (const Symbol &s : symbols)
		if (s.section == l.sec && s.type == STT_FUNC && s.value <= l.off &&
		    (!best || s.value > best->value))
			best = &s;
	std::ostringstream o;
	o << sections[l.sec].name << "+0x" << std::hex << l.off;
	if (best) {
		o << " (" << best->name;
		if (l.off != best->value)
			o << "+0x" << std::hex << l.off - best->value;
		o << ")";
	}
	return o.str();
}

namespace {

// An ELF file open through libelf, closed with it.
struct File {
	int fd = -1;
	Elf *e = nullptr;
	explicit File(const std::string &path)
	{
		// libelf requires this call before elf_begin().
		if (elf_version(EV_CURRENT) == EV_NONE)
			throw LoadError("libelf is out of date");
		fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
		if (fd < 0)
			throw LoadError(path + ": cannot open");
		// A null result does not throw here; both readers test for it.
		e = elf_begin(fd, ELF_C_READ, nullptr);
	}
	~File()
	{
		// The descriptor is closed last, since libelf may read through it until elf_end().
		elf_end(e);
		close(fd);
	}
	// A copy would end the same handle and close the same descriptor twice.
	File(const File &) = delete;
	File &operator=(const File &) = delete;
};

} // namespace

std::optional<uint32_t> Image::symbol(const std::string &name) const
{
	// Image symbols carry the raw section number, so absolute ones, such as a linker script may
	// define, are found as well.
	for (auto &s : symbols)
		if (s.name == name && s.section != -1)
			return s.value;
	return std::nullopt;
}

const Image::Part *Image::part(uint32_t addr, uint32_t size) const
{
	// The sums are 64-bit so that they cannot wrap: 0x20 bytes at 0xfffffff0 would end at 0x10 in
	// 32 bits and seem to fit a lower part. A range that straddles two parts gives null.
	for (const Part &p : parts)
		if (addr >= p.addr && uint64_t(addr) + size <= uint64_t(p.addr) + p.bytes.size())
			return &p;
	return nullptr;
}

Image read_image(const std::string &path)
{
	File file(path);
	GElf_Ehdr eh;
	if (!file.e || elf_kind(file.e) != ELF_K_ELF || !gelf_getehdr(file.e, &eh) ||
	    eh.e_ident[EI_CLASS] != ELFCLASS32 || eh.e_machine != EM_PPC || eh.e_type != ET_EXEC)
		fail(path, "not a linked 32-bit PowerPC program");
	size_t shstrndx;
	if (elf_getshdrstrndx(file.e, &shstrndx))
		fail(path, "unreadable section header table");
	Image img;
	for (Elf_Scn *scn = nullptr; (scn = elf_nextscn(file.e, scn));) {
		GElf_Shdr sh;
		if (!gelf_getshdr(scn, &sh))
			fail(path, "unreadable section header");
		const char *n = elf_strptr(file.e, shstrndx, sh.sh_name);
		if (sh.sh_type == SHT_SYMTAB) {
			Elf_Data *d = elf_getdata(scn, nullptr);
			size_t count = sh.sh_entsize ? sh.sh_size / sh.sh_entsize : 0;
			for (size_t i = 0; i < count; i++) {
				GElf_Sym gs;
				const char *sn;
				// Undefined, nameless and unreadable entries are dropped, so a position in this
				// list is not an ELF symbol index, unlike in Object::symbols.
				if (gelf_getsym(d, int(i), &gs) && gs.st_shndx != SHN_UNDEF &&
				    (sn = elf_strptr(file.e, sh.sh_link, gs.st_name)) && *sn)
					img.symbols.push_back({sn, uint32_t(gs.st_value),
							       unsigned(GELF_ST_TYPE(gs.st_info)),
							       int(gs.st_shndx)});
			}
		}
		// Addresses in .bss therefore belong to no part.
		if (!(sh.sh_flags & SHF_ALLOC) || sh.sh_type == SHT_NOBITS)
			continue;
		Image::Part p;
		p.name = n ? n : "";
		p.addr = uint32_t(sh.sh_addr);
		p.flags = uint32_t(sh.sh_flags);
		p.bytes = contents(scn, sh);
		img.parts.push_back(std::move(p));
	}
	return img;
}

std::vector<Object> read_objects(const std::string &path, const std::string &symbol)
{
	File file(path);
	int fd = file.fd;
	std::vector<Object> out;
	auto take = [&](Elf *e, const std::string &name) {
		// Parsing comes before the symbol test, so an ELF member of the wrong kind fails the whole
		// archive even if it does not define the symbol.
		Object o = parse(e, name);
		if (o.find_symbol(symbol) >= 0)
			out.push_back(std::move(o));
	};
	switch (file.e ? elf_kind(file.e) : ELF_K_NONE) {
	case ELF_K_ELF:
		take(file.e, path);
		break;
	case ELF_K_AR: {
		Elf_Cmd cmd = ELF_C_READ;
		while (Elf *m = elf_begin(fd, cmd, file.e)) {
			// Ends the member on each way out of the loop body, including a throw from parse(),
			// and after elf_next() has used it.
			struct End {
				Elf *m;
				~End() { elf_end(m); }
			} end{m};
			Elf_Arhdr *h = elf_getarhdr(m);
			// The archive's symbol and name tables are members too.
			if (h && elf_kind(m) == ELF_K_ELF)
				take(m, path + "(" + h->ar_name + ")");
			// After the last member this is ELF_C_NULL, for which elf_begin() returns null and the
			// loop stops.
			cmd = elf_next(m);
		}
		break;
	}
	default:
		throw LoadError(path + ": neither an ELF object nor an archive");
	}
	return out;
}

} // namespace prove
