/* SPDX-License-Identifier: ISC */
// elf.h: the object under proof, read from an ELF32 big-endian PowerPC
// relocatable file or from an ar archive member: its sections, symbols
// and relocations, nothing resolved yet.  Placement is left to the
// executor, which gives each section a symbolic base address.
#ifndef PROVE_ELF_H
#define PROVE_ELF_H

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace prove {

struct ElfError : std::runtime_error {
	using std::runtime_error::runtime_error;
};

// PowerPC relocation types that the executor understands.
enum : uint32_t {
	R_PPC_ADDR32 = 1,
	R_PPC_ADDR16_LO = 4,
	R_PPC_ADDR16_HI = 5,
	R_PPC_ADDR16_HA = 6,
	R_PPC_REL24 = 10,
	R_PPC_REL14 = 11,
	R_PPC_REL14_BRTAKEN = 12,
	R_PPC_REL14_BRNTAKEN = 13,
	R_PPC_PLTREL24 = 18,
	R_PPC_LOCAL24PC = 23,
	R_PPC_REL32 = 26,
	R_PPC_REL16_LO = 250,
	R_PPC_REL16_HI = 251,
	R_PPC_REL16_HA = 252,
};

const char *reloc_name(uint32_t type);
// How many bytes a relocation of TYPE rewrites.
uint32_t reloc_size(uint32_t type);

struct Symbol {
	std::string name;
	uint32_t value = 0;
	uint32_t size = 0;
	unsigned type = 0;	// STT_*
	unsigned bind = 0;	// STB_*
	int section = -1;	// index into Object::sections, -1 when undefined
};

struct Reloc {
	uint32_t offset = 0;	// within the section it applies to
	uint32_t type = 0;
	int symbol = 0;		// index into Object::symbols
	int32_t addend = 0;
};

struct Section {
	std::string name;
	uint32_t type = 0;
	uint32_t flags = 0;
	uint32_t size = 0;
	uint32_t align = 1;
	std::vector<uint8_t> bytes;	// empty for NOBITS
	std::vector<Reloc> relocs;	// sorted by offset

	bool alloc() const { return flags & 2; }
	bool write() const { return flags & 1; }
	bool exec() const { return flags & 4; }
	const Reloc *reloc_at(uint32_t offset) const;
	// Any relocation that touches [offset, offset + size).
	const Reloc *reloc_within(uint32_t offset, uint32_t size) const;
};

struct Object {
	std::string name;	// "archive(member)" or the file's path
	std::vector<Section> sections;
	std::vector<Symbol> symbols;

	int find_symbol(const std::string &name) const;
	// The defined symbol of function type that starts at a place, for
	// messages ("teskns_strncmp+0x48").
	std::string place(int section, uint32_t offset) const;
};

// Every ELF member of PATH (an object, or each member of an archive)
// that defines SYMBOL.
std::vector<Object> read_objects(const std::string &path,
				 const std::string &symbol);

} // namespace prove

#endif
