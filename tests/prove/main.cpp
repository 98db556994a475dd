/* SPDX-License-Identifier: ISC */
// prove: proves the shipped PowerPC teskns_strncmp against its contract,
// for every input, from the object code itself.
//
//   prove [-q] ARCHIVE_OR_OBJECT...
//   prove --instructions
//   prove --judge PROGRAM LOG OUTPUT CASE... [--again N LOG]
//
// Each archive member (or object) that defines the routine is proved on
// its own, in the protocol of every suite (tests/ktap): its assumptions
// and what was proved as diagnostics, its properties a subtest (each
// "ok N PROPERTY" or "not ok N PROPERTY" after its details), its result
// "ok N OBJECT".  -q prints only what was proved, a line per object, and
// any property that failed with its details.  The exit status is 1 when
// anything failed.
//
// --judge reads a replay of a counterexample (tests/prove/replay): the
// replay program, qemu's log of its run, its output, and the case (the
// words of the counterexample's "replay:" line); with --again, the log
// of a second run on another n.  It prints one line,
// "breach NAME: ...", for each property the run breaks, and exits 0
// when it breaks one, 1 when it breaks none.
#include <chrono>
#include <iostream>

#include "abi.h"
#include "contract.h"
#include "decode.h"
#include "engine.h"
#include "loader.h"
#include "replay.h"
#include "report.h"

namespace {

const char kUsage[] = "usage: prove [-q] ARCHIVE_OR_OBJECT...\n"
		      "       prove --instructions\n"
		      "       prove --judge PROGRAM LOG OUTPUT CASE... [--again N LOG]\n";

// The routine proved, and its contract.
const char kRoutine[] = "teskns_strncmp";

// The properties a replay breaks.
int judge(int argc, char **argv)
{
	using namespace prove;
	if (argc < 6) {
		std::cerr << kUsage;
		return 2;
	}
	std::string input, again_log;
	std::optional<uint32_t> again_n;
	for (int i = 5; i < argc; i++) {
		if (std::string(argv[i]) == "--again" && i + 2 < argc) {
			again_n = uint32_t(std::stoul(argv[i + 1], nullptr, 0));
			again_log = argv[i + 2];
			i += 2;
		} else
			input += std::string(input.empty() ? "" : " ") + argv[i];
	}
	try {
		Decoder dec;
		Image img = read_image(argv[2]);
		Run run = read_run(img, dec, kRoutine, argv[3], argv[4], input);
		if (again_n) {
			run.again_n = again_n;
			run.again_path = read_path(again_log, *img.symbol("__routine_start"),
						   *img.symbol("__routine_end"));
		}
		z3::context c;
		StrncmpContract contract(c);
		Abi abi;
		std::vector<Breach> out;
		contract.judge(run, out);
		abi.judge(run, out);
		unsigned reads = 0, writes = 0;
		for (auto &a : run.accesses)
			(a.store ? writes : reads)++;
		std::cout << "replayed under qemu-ppc: " << input << "\n"
			  << "  " << (run.result ? "result " + std::to_string(*run.result) : "no result")
			  << "; " << reads << " reads, " << writes << " writes, " << run.calls.size()
			  << " calls, " << run.reports.size() << " reports\n";
		for (const Breach &b : out)
			std::cout << "breach " << b.prop->name << ": " << b.what << "\n";
		std::cout << "replay: " << out.size() << (out.size() == 1 ? " breach" : " breaches")
			  << "\n";
		return out.empty() ? 1 : 0;
	} catch (const std::exception &e) {
		std::cout << "replay: " << e.what() << "\n";
		return 2;
	}
}

} // namespace

int main(int argc, char **argv)
{
	using namespace prove;
	if (argc > 1 && std::string(argv[1]) == "--judge")
		return judge(argc, argv);
	bool quiet = false;
	std::vector<std::string> files;
	for (int i = 1; i < argc; i++) {
		std::string a = argv[i];
		if (a == "-q")
			quiet = true;
		else if (a == "--instructions") {
			for (const std::string &m : Decoder::modelled())
				std::cout << m << "\n";
			return 0;
		} else if (!a.empty() && a[0] == '-') {
			std::cerr << kUsage;
			return 2;
		} else
			files.push_back(a);
	}
	if (files.empty()) {
		std::cerr << kUsage;
		return 2;
	}

	unsigned failed = 0, results = 0;
	Decoder dec;
	auto result = [&](bool ok, const std::string &name) {
		if (!quiet)
			std::cout << (ok ? "ok " : "not ok ") << ++results << " " << name << "\n";
	};
	if (!quiet)
		std::cout << "KTAP version 1\n";
	for (const std::string &f : files) {
		std::vector<Object> objs;
		try {
			objs = read_objects(f, kRoutine);
		} catch (const LoadError &e) {
			std::cout << "# " << f << ": " << e.what() << "\n";
			result(false, f);
			failed++;
			continue;
		}
		if (objs.empty()) {
			std::cout << "# " << f << ": no object in it defines " << kRoutine << "\n";
			result(false, f);
			failed++;
			continue;
		}
		for (const Object &obj : objs) {
			auto start = std::chrono::steady_clock::now();
			z3::context c;
			Smt smt(c);
			StrncmpContract contract(c);
			Inputs in(c, obj, contract.arguments());
			Abi abi;
			Engine x(obj, obj.find_symbol(kRoutine), smt, in, dec, contract, {&abi});
			Outcome o = x.run();
			Proof pr{obj, kRoutine, {}, {}, contract.verdict()};
			pr.assumptions = in.assumption_text;
			for (auto &a : abi.assumptions())
				pr.assumptions.push_back(a);
			pr.assumptions.push_back(semantics_assumption());
			for (auto &a : contract.assumptions())
				pr.assumptions.push_back(a);
			pr.properties = contract.properties();
			for (const Property *p : abi.properties())
				pr.properties.push_back(p);
			unsigned wrong = print_report(std::cout, pr, o, quiet);
			failed += wrong;
			double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
					      .count();
			if (!quiet)
				std::cout << "# (" << obj.name << ": " << secs << " s, " << smt.queries()
					  << " solver queries, " << o.returns << " paths to a return"
					  << (smt.gave_up() ? "; the solver gave up on some, each counted "
							      "as not proved"
							    : "")
					  << ")\n";
			result(!wrong, obj.name);
			std::cout.flush();
		}
	}
	if (!quiet)
		std::cout << "1.." << results << "\n";
	return failed ? 1 : 0;
}
