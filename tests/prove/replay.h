/* SPDX-License-Identifier: ISC */
// replay.h: a counterexample run on the machine.  tests/prove/replay
// links the object with replay.c, runs it under qemu-ppc on the
// counterexample's input with every instruction of the library's code
// logged, and prove --judge reads that log (read_run) into what the
// routine did: each load and store with its address, each call, the
// registers on entry and at the return, and what the program printed.
// The checkers then judge it concretely (Checker::judge).
#ifndef PROVE_REPLAY_H
#define PROVE_REPLAY_H

#include <cstdint>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "decode.h"
#include "loader.h"

namespace prove {

struct Run {
	struct Regs {
		uint32_t pc = 0, r[32] = {}, cr = 0, lr = 0;
	};
	struct Access {
		std::string where;	// the instruction, for messages
		uint32_t ea = 0;
		unsigned width = 0;
		bool store = false;
	};
	std::vector<std::string> input;	// the case's words: n, then each string
	std::vector<Access> accesses;		// in the order they ran
	std::vector<std::string> calls;	// each call the routine made, where
	// The places it ran, in order, and how many it had run at its first
	// call: where a second run on another n (AGAIN_N) went another way.
	std::vector<uint32_t> path, again_path;
	size_t first_call = SIZE_MAX;
	std::optional<uint32_t> again_n;
	std::optional<Regs> entry, exit;	// exit: at the return
	uint32_t lowest_r1 = 0;
	std::optional<int32_t> result;
	std::vector<std::vector<std::string>> reports;	// each report's five values
	const Image *image = nullptr;

	// The program's constant data: a read-only section or .got2.
	bool constant_data(uint32_t ea, unsigned width) const;
};

// The run of ROUTINE in IMAGE, from qemu's log LOG (-d cpu, one
// instruction a block) and the program's output OUT.
Run read_run(const Image &image, const Decoder &dec, const std::string &routine,
	     const std::string &log, const std::string &out, const std::string &input);
// The places a run ran, from its log.
std::vector<uint32_t> read_path(const std::string &log, uint32_t lo, uint32_t hi);

} // namespace prove

#endif
