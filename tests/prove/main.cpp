/* SPDX-License-Identifier: ISC */
// prove: proves the shipped PowerPC teskns_strncmp against its contract,
// for every input, from the object code itself.
//
//   prove [-q] ARCHIVE_OR_OBJECT...
//   prove --instructions
//
// Each archive member (or object) that defines the routine is proved on
// its own: its assumptions, one line per property ("ok" or "FAIL" at
// column 0, details indented by six blanks), a closing line
// "prove (OBJECT): N passed, N failed, 0 skipped" and a line saying what
// was proved.  -q prints only that last line per object, and any FAIL
// with its details.  The exit status is 1 when anything failed.
#include <chrono>
#include <iostream>

#include "abi.h"
#include "contract.h"
#include "decode.h"
#include "engine.h"
#include "loader.h"
#include "report.h"

namespace {

const char kUsage[] = "usage: prove [-q] ARCHIVE_OR_OBJECT...\n"
		      "       prove --instructions\n";

// The routine proved, and its contract.
const char kRoutine[] = "teskns_strncmp";

} // namespace

int main(int argc, char **argv)
{
	using namespace prove;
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

	unsigned failed = 0;
	Decoder dec;
	for (const std::string &f : files) {
		std::vector<Object> objs;
		try {
			objs = read_objects(f, kRoutine);
		} catch (const LoadError &e) {
			std::cout << "FAIL  " << f << ": " << e.what() << "\n";
			failed++;
			continue;
		}
		if (objs.empty()) {
			std::cout << "FAIL  " << f << ": no object in it defines " << kRoutine << "\n";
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
			failed += print_report(std::cout, pr, o, quiet);
			double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
					      .count();
			if (!quiet)
				std::cout << "(" << obj.name << ": " << secs << " s, " << smt.queries()
					  << " solver queries, " << o.returns << " paths to a return"
					  << (smt.gave_up() ? "; the solver gave up on some, each counted "
							      "as not proved"
							    : "")
					  << ")\n";
			std::cout.flush();
		}
	}
	return failed ? 1 : 0;
}
