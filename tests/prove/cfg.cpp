/* SPDX-License-Identifier: ISC */
// cfg.cpp: the control-flow graph and its loops.
#include "cfg.h"

namespace prove {

// Builds the graph by decoding places as the walk first reaches them, then answers questions about
// its loops. The constructor goes depth first from the entry, recording successors, predecessors
// and the edges that close cycles, and grows each loop's body backwards from those edges.
// cut_points() works only on these stored results.
const Insn &Cfg::insn(const Loc &l)
{
	auto it = insns_.find(l);
	if (it == insns_.end()) {
		Insn in;
		if (l.sec > 0 && size_t(l.sec) < obj_.sections.size() &&
		    obj_.sections[l.sec].exec())
			in = dec_.decode(obj_, l);
		else {
			in.at = l;
			in.text = "?";
			in.why = "not in an executable section";
		}
		it = insns_.emplace(l, in).first;
	}
	// Map nodes do not move, so this reference stays good while further places are decoded.
	return it->second;
}

Cfg::Cfg(const Object &obj, const Decoder &dec, const Loc &entry) : obj_(obj), dec_(dec)
{
	auto succ = [&](const Loc &l) {
		const Insn &in = insn(l);
		std::vector<Loc> v;
		Loc next{l.sec, l.off + 4};
		if (in.op == Op::Unknown)
			return v;
		if (in.op == Op::B || in.op == Op::Bc) {
			bool place = in.target.kind == Target::Kind::Place;
			if (place)
				v.push_back(in.target.place);
			// A call also continues after itself, and so does a branch whose target is not a place
			// in the object.
			if (in.op == Op::Bc || in.lk || !place)
				v.push_back(next);
		} else if (in.op == Op::Bclr || in.op == Op::Bcctr) {
			// These two bits of the branch's BO field mean that neither CTR nor a CR bit is
			// tested. A plain blr has BO 20 and ends the path; beqlr has 12, and 12 & 0x14 is 4,
			// so it can fall through.
			bool always = (in.rt & 0x14) == 0x14;
			if (!always || in.lk)
				v.push_back(next);
		} else {
			v.push_back(next);
		}
		return v;
	};

	// Depth first from the entry: an edge to a place on the stack closes
	// a cycle, and its target is a loop head.
	enum class Mark { New, OnStack, Done };
	std::map<Loc, Mark> mark;
	std::map<Loc, std::vector<Loc>> preds;
	std::vector<std::pair<Loc, Loc>> back;
	struct Frame {
		Loc at;
		std::vector<Loc> next;
		size_t i = 0;
	};
	std::vector<Frame> stack;
	mark[entry] = Mark::OnStack;
	succs_[entry] = succ(entry);
	stack.push_back({entry, succs_[entry]});
	while (!stack.empty()) {
		Frame &f = stack.back();
		if (f.i < f.next.size()) {
			// Both places are copied because the push below may move the stack's frames and leave
			// f dangling.
			Loc v = f.next[f.i++];
			Loc u = f.at;
			preds[v].push_back(u);
			Mark m = mark.count(v) ? mark[v] : Mark::New;
			if (m == Mark::OnStack)
				back.push_back({u, v});
			else if (m == Mark::New) {
				mark[v] = Mark::OnStack;
				succs_[v] = succ(v);
				stack.push_back({v, succs_[v]});
			}
		} else {
			mark[f.at] = Mark::Done;
			stack.pop_back();
		}
	}
	for (auto &e : back) {
		std::set<Loc> &body = bodies_[e.second];
		// The head goes in first so that the backward walk stops there. Edges back to the same
		// head share one body.
		body.insert(e.second);
		std::vector<Loc> todo{e.first};
		while (!todo.empty()) {
			Loc x = todo.back();
			todo.pop_back();
			if (!body.insert(x).second)
				continue;
			for (const Loc &p : preds[x])
				todo.push_back(p);
		}
	}
}

std::vector<Loc> Cfg::cut_points(const Loc &head) const
{
	const std::set<Loc> &body = bodies_.at(head);
	auto next = [&](const Loc &l) -> const std::vector<Loc> & { return succs_.at(l); };
	std::set<Loc> latches;
	for (const Loc &l : body)
		for (const Loc &n : next(l))
			if (n == head)
				latches.insert(l);
	// Breadth first from the head within the body, optionally as if one place were removed.
	auto order = [&](const Loc *without) {
		std::vector<Loc> seen{head};
		std::set<Loc> in{head};
		for (size_t i = 0; i < seen.size(); i++)
			for (const Loc &n : next(seen[i]))
				if (body.count(n) && !in.count(n) && !(without && n == *without)) {
					in.insert(n);
					seen.push_back(n);
				}
		return seen;
	};
	std::vector<Loc> out;
	for (const Loc &c : order(nullptr)) {
		if (c == head)
			continue;
		bool cuts = true;
		// A place cuts the loop if, with it removed, no source of an edge back to the head can be
		// reached. Where the head forks to B and C and both join at D, which loops back, only D
		// qualifies.
		for (const Loc &l : order(&c))
			if (latches.count(l))
				cuts = false;
		if (cuts)
			out.push_back(c);
	}
	return out;
}

} // namespace prove
