/* SPDX-License-Identifier: ISC */
// replay.cpp: qemu's log of a run, read back into what the routine did.
//
// qemu-ppc -singlestep -d cpu,nochain logs the registers before each
// instruction it runs, in blocks of lines:
//   NIP 100000d0   LR 10000980 CTR 00000000 XER 20000000 CPU#0
//   ...
//   GPR00 0000000010000924 00000000408004e0 ...   (four a line)
//   CR 28000282  [ ...
// Each instruction's accesses are its effective address computed from
// those registers, as the architecture forms it.
#include "replay.h"

#include <fstream>
#include <sstream>

namespace prove {

namespace {

// Rebuilds what one replayed run did from the program's output and the emulator's register log.
// The log is first split into one register state per executed instruction; the states inside the
// library's code are then decoded against the linked image, and accesses, calls and the return are
// derived from the registers and from where the next state lies. A second run needs just its
// sequence of addresses, which comes from the same log reader. The resulting Run points to the
// image it was given, which must outlive it.
std::vector<Run::Regs> read_log(const std::string &path)
{
	std::ifstream f(path);
	if (!f)
		throw LoadError(path + ": cannot open");
	std::vector<Run::Regs> out;
	std::string line;
	Run::Regs r;
	bool open = false;
	while (std::getline(f, line)) {
		std::istringstream l(line);
		std::string word;
		l >> word;
		if (word == "NIP") {
			// A block has no end mark, so a state is stored when the next one begins, and the last
			// one after the loop.
			if (open)
				out.push_back(r);
			r = Run::Regs();
			open = true;
			std::string lr;
			// The string takes the "LR" label between the two values.
			l >> std::hex >> r.pc >> lr >> r.lr;
		} else if (open && word.size() == 5 && word.compare(0, 3, "GPR") == 0) {
			// The number is decimal, so GPR08 gives 8, and its line fills r8 to r11.
			unsigned first = unsigned(std::stoul(word.substr(3)));
			for (unsigned i = 0; i < 4 && first + i < 32; i++) {
				uint64_t v;
				l >> std::hex >> v;
				// The log prints 64-bit values; the low half is the 32-bit register.
				r.r[first + i] = uint32_t(v);
			}
		} else if (open && word == "CR") {
			l >> std::hex >> r.cr;
		}
	}
	if (open)
		out.push_back(r);
	return out;
}

} // namespace

std::vector<uint32_t> read_path(const std::string &log, uint32_t lo, uint32_t hi)
{
	std::vector<uint32_t> out;
	for (const Run::Regs &r : read_log(log))
		if (r.pc >= lo && r.pc < hi)
			out.push_back(r.pc);
	return out;
}

bool Run::constant_data(uint32_t ea, unsigned width) const
{
	const Image::Part *p = image ? image->part(ea, width) : nullptr;
	// .got2, where PowerPC position-independent code keeps addresses, counts as constant although
	// it may be writable.
	return p && !(p->flags & SHF_EXECINSTR) && (!(p->flags & SHF_WRITE) || p->name == ".got2");
}

Run read_run(const Image &image, const Decoder &dec, const std::string &routine,
	     const std::string &log, const std::string &out, const std::string &input)
{
	Run run;
	run.image = &image;
	std::istringstream in(input);
	for (std::string w; in >> w;)
		run.input.push_back(w);

	std::ifstream o(out);
	if (!o)
		throw LoadError(out + ": cannot open");
	for (std::string line; std::getline(o, line);) {
		if (line.compare(0, 7, "result ") == 0)
			run.result = int32_t(std::stol(line.substr(7)));
		else if (line == "report") {
			// A report is taken as exactly five lines, so text inside it that resembles "result "
			// is not parsed as one.
			std::vector<std::string> v(5);
			for (auto &x : v)
				std::getline(o, x);
			run.reports.push_back(v);
		} else if (line.compare(0, 6, "error ") == 0)
			throw LoadError("the replay program: " + line.substr(6));
	}

	auto start = image.symbol(routine);
	auto lo = image.symbol("__routine_start"), hi = image.symbol("__routine_end");
	const Image::Part *code = lo ? image.part(*lo) : nullptr;
	if (!start || !lo || !hi || !code)
		throw LoadError("the replay program holds no " + routine + " between __routine_start "
				"and __routine_end");
	// The library's code as one section, to decode it.
	Object obj;
	// The decoder works on an Object, so the linked code is wrapped as section 1, and offsets are
	// addresses less the part's start: with a part at 0x10000000, 0x10000120 becomes 0x120.
	obj.name = "replay";
	obj.sections.resize(2);
	obj.sections[1].name = code->name;
	obj.sections[1].flags = SHF_ALLOC | SHF_EXECINSTR;
	obj.sections[1].bytes = code->bytes;
	obj.sections[1].size = uint32_t(code->bytes.size());
	for (const Symbol &s : image.symbols)
		if (s.type == STT_FUNC && s.value >= *lo && s.value < *hi)
			obj.symbols.push_back({s.name, s.value - code->addr, STT_FUNC, 1});

	std::vector<Run::Regs> states = read_log(log);
	size_t i = 0;
	// Skips the program's startup, up to the routine's first instruction.
	while (i < states.size() && states[i].pc != *start)
		i++;
	if (i == states.size())
		return run; // the routine never ran
	run.entry = states[i];
	run.lowest_r1 = states[i].r[1];
	for (; i < states.size(); i++) {
		const Run::Regs &r = states[i];
		// Code called outside the library is passed over, so its stack use and accesses are not
		// charged to the routine.
		if (r.pc < *lo || r.pc >= *hi)
			continue;
		run.lowest_r1 = std::min(run.lowest_r1, r.r[1]);
		run.path.push_back(r.pc);
		Insn insn = dec.decode(obj, {1, r.pc - code->addr});
		std::string where = obj.place({1, r.pc - code->addr}) + " (" + insn.text + ")";
		const MemForm &m = insn.mem;
		if (insn.op != Op::Unknown && m.width) {
			// In an address, an RA field of 0 means the value 0, not r0.
			uint32_t base = insn.ra ? r.r[insn.ra] : 0;
			// The displacement is sign-extended: 0xfffc on a base of 0x40800500 gives 0x408004fc.
			uint32_t ea = m.indexed ? base + r.r[insn.rb]
						: base + uint32_t(int32_t(int16_t(insn.d)));
			// lmw and stmw move registers rt to r31, so rt = 29 makes three accesses, at ea, ea +
			// 4 and ea + 8.
			unsigned words = m.multiple ? 32 - insn.rt : 1;
			for (unsigned w = 0; w < words; w++)
				run.accesses.push_back({where, ea + 4 * w, m.width, m.store});
		}
		if (insn.is_branch() && insn.lk) {
			bool next = i + 1 < states.size() && states[i + 1].pc == r.pc + 4;
			// A linking branch to the very next instruction is a way to read the program counter
			// into LR, not a call.
			bool to_next = (insn.op == Op::B || insn.op == Op::Bc) && insn.disp == 4;
			// Other conditional or register branches count when the next state shows that they
			// were taken.
			if (!to_next && (insn.op == Op::B || !next)) {
				run.calls.push_back(where);
				// The path already ends with this instruction, hence the minus one; the minimum
				// keeps the earliest call.
				run.first_call = std::min(run.first_call, run.path.size() - 1);
			}
		}
		// The return: to the entry LR, out of the library's code.
		bool left = i + 1 == states.size() || states[i + 1].pc != r.pc + 4;
		// The branch ignores LR's low two bits, so they are masked. A helper's return inside the
		// library has another LR and does not match, and a conditional return not taken goes on to
		// pc + 4.
		if (insn.op == Op::Bclr && !insn.lk && left && (r.lr & ~3u) == run.entry->lr)
			run.exit = r;
	}
	return run;
}

} // namespace prove
