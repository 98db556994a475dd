/* SPDX-License-Identifier: ISC */
// cfg.h: the routine's control-flow graph, built from its decoded code
// from the entry, with direct branches and calls; its loops.
//
// An edge to a place on the depth-first stack closes a cycle: its target
// is a loop head, and the loop's body is what reaches the edge's source
// without passing through the head.  Every cycle holds a head, so a path
// that is not at a head runs a finite way.
#ifndef PROVE_CFG_H
#define PROVE_CFG_H

#include <map>
#include <set>
#include <vector>

#include "decode.h"

namespace prove {

class Cfg {
public:
	Cfg(const Object &obj, const Decoder &dec, const Loc &entry);

	// The instruction at a place, decoded once.
	const Insn &insn(const Loc &l);
	// Every place the graph reaches from the entry.
	const std::map<Loc, std::vector<Loc>> &succs() const { return succs_; }
	bool is_head(const Loc &l) const { return bodies_.count(l) > 0; }
	const std::set<Loc> &body(const Loc &head) const { return bodies_.at(head); }
	// The places of a loop other than its head that every cycle of it
	// passes through, nearest the head first.
	std::vector<Loc> cut_points(const Loc &head) const;

private:
	const Object &obj_;
	const Decoder &dec_;
	std::map<Loc, Insn> insns_;
	std::map<Loc, std::vector<Loc>> succs_;
	std::map<Loc, std::set<Loc>> bodies_;
};

} // namespace prove

#endif
