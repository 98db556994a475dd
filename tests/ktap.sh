# SPDX-License-Identifier: ISC
# ktap.sh: the check lines of a shell script, in the protocol that every
# suite prints and tests/ktap reads (KTAP: see there).  Sourced as
# '. "$ktap.sh"', with ktap naming tests/ktap, it prints the version
# line, and gives:
#
#   result STATUS NAME [DETAIL]  one check: "ok N NAME" when STATUS is 0,
#                                otherwise DETAIL as diagnostics ("# "
#                                lines, at most 40), then "not ok N NAME"
#   skip NAME REASON             one check that cannot apply:
#                                "ok N NAME # SKIP REASON"
#   subtest STATUS NAME LOG [DETAIL]
#                                LOG, a document of checks that are this
#                                script's own, as a subtest: its lines
#                                indented by four blanks, then its result,
#                                which fails, after DETAIL, when STATUS is
#                                not 0 or LOG does, as tests/ktap reads it
#   summary                      the plan, "1..N"; true when nothing failed
#
# The plan comes last, as a script does not know beforehand how many
# checks it will print.

ktap_n=0
ktap_failed=0
echo "KTAP version 1"

result() {
	ktap_n=$((ktap_n + 1))
	if [ "$1" -eq 0 ]; then
		echo "ok $ktap_n $2"
	else
		ktap_failed=$((ktap_failed + 1))
		[ -z "${3-}" ] || printf '%s\n' "$3" | head -n 40 | sed 's/^/# /'
		echo "not ok $ktap_n $2"
	fi
	return 0
}

skip() {
	ktap_n=$((ktap_n + 1))
	echo "ok $ktap_n $1 # SKIP $2"
}

subtest() {
	sed 's/^/    /' "$3"
	"$ktap" "$3" > /dev/null
	ktap_read=$?
	[ "$1" -eq 0 ] && [ "$ktap_read" -eq 0 ]
	result $? "$2" "${4-}"
}

summary() {
	echo "1..$ktap_n"
	[ "$ktap_failed" -eq 0 ]
}
