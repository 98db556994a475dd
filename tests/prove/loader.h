/* SPDX-License-Identifier: ISC */
// loader.h: the object under proof, read through libelf from an ELF32
// big-endian PowerPC relocatable file or from the members of an ar
// archive: its sections, symbols and relocations, nothing resolved yet.
// Placement is left to the proof, which gives each section a symbolic
// base address.
#ifndef PROVE_LOADER_H
#define PROVE_LOADER_H

#include <elf.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace prove {

struct LoadError : std::runtime_error {
	using std::runtime_error::runtime_error;
};

const char *reloc_name(uint32_t type);

// A place in the object's code: a section and an offset in it.
struct Loc {
	int sec = 0;
	uint32_t off = 0;
	bool operator==(const Loc &o) const { return sec == o.sec && off == o.off; }
	bool operator!=(const Loc &o) const { return !(*this == o); }
	bool operator<(const Loc &o) const
	{
		return sec != o.sec ? sec < o.sec : off < o.off;
	}
};

struct Symbol {
	std::string name;	// a section symbol bears its section's name
	uint32_t value = 0;
	unsigned type = 0;	// STT_*
	int section = -1;	// index into Object::sections, -1 when undefined,
				// -2 absolute or common
};

struct Reloc {
	uint32_t offset = 0;	// within the section it applies to
	uint32_t type = 0;	// R_PPC_*
	int symbol = 0;		// index into Object::symbols
	int32_t addend = 0;
};

struct Section {
	std::string name;
	uint32_t type = 0;	// SHT_*
	uint32_t flags = 0;	// SHF_*
	uint32_t size = 0;
	uint32_t align = 1;	// where it is placed: a multiple of this
	std::vector<uint8_t> bytes;	// empty for NOBITS
	std::vector<Reloc> relocs;	// sorted by offset

	bool alloc() const { return flags & SHF_ALLOC; }
	bool write() const { return flags & SHF_WRITE; }
	bool exec() const { return flags & SHF_EXECINSTR; }
	const Reloc *reloc_at(uint32_t offset) const;
	// Any relocation that rewrites a byte of [offset, offset + size).
	const Reloc *reloc_within(uint32_t offset, uint32_t size) const;
};

struct Object {
	std::string name;	// "archive(member)" or the file's path
	std::vector<Section> sections;	// by section index, 0 the null one
	std::vector<Symbol> symbols;	// by symbol index

	int find_symbol(const std::string &name) const;
	// The place with the function symbol it lies in, for messages:
	// ".text+0x48 (teskns_strncmp+0x48)".
	std::string place(const Loc &l) const;
};

// Every ELF member of PATH (an object, or each member of an archive)
// that defines SYMBOL.
std::vector<Object> read_objects(const std::string &path,
				 const std::string &symbol);

// A linked 32-bit PowerPC program, as its sections lie in memory: what a
// replay of a counterexample ran.
struct Image {
	struct Part {
		std::string name;
		uint32_t addr = 0, flags = 0;
		std::vector<uint8_t> bytes;
	};
	std::vector<Part> parts;	// the allocated sections with contents
	std::vector<Symbol> symbols;	// section: -1 when undefined
	// The address of a symbol the program defines.
	std::optional<uint32_t> symbol(const std::string &name) const;
	// The part that holds [addr, addr + size), if one does.
	const Part *part(uint32_t addr, uint32_t size = 1) const;
};
Image read_image(const std::string &path);

} // namespace prove

#endif
