/* SPDX-License-Identifier: ISC */
// abi.h: the SysV 32-bit PowerPC ABI, as a checker of the routine (what
// it must keep, how it must call) and as the model of an outside callee
// (what a call may change).  Nothing here is the routine's own: a second
// routine of the library is held to the same.
#ifndef PROVE_ABI_H
#define PROVE_ABI_H

#include "checker.h"
#include "engine.h"

namespace prove {

class Abi : public Checker {
public:
	void attach(Engine &e) override { e_ = &e; }
	std::vector<const Property *> properties() const override { return {&kAbi}; }
	std::vector<std::string> assumptions() const override;
	void stack_moved(State &s, const Insn &in) override;
	void call(State &s, const Insn &in, const Call &c) override;
	void returned(State &s, const Insn &in) override;
	void judge(const Run &run, std::vector<Breach> &out) const override;

	// What an outside function SYMBOL, once called, leaves: every
	// register and bit a callee may change, fresh, and all memory but
	// the caller's frame (less the LR save word the callee may use).
	static void callee_changes(Engine &e, State &s, const std::string &symbol);

	static const Property kAbi;

private:
	Engine *e_ = nullptr;
};

} // namespace prove

#endif
