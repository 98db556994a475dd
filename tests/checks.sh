# SPDX-License-Identifier: ISC
# checks.sh: what the check scripts share, sourced by each of them: the
# check lines of tests/ktap.sh (result, skip, subtest, summary), and what
# follows.
#
# tests/run-suite reads the lines with tests/ktap, and gives each suite a
# scratch folder of its own, made afresh, as WORK: the checks write there
# and nowhere else.

: "${WORK:?is set by tests/run-suite to a scratch folder of the suite}"
# git reads where a repository is from the environment (a hook sets
# GIT_DIR): the checks' git asks each folder it is given, and nothing else.
# shellcheck disable=SC2046
unset $(git rev-parse --local-env-vars 2>/dev/null)
# The tree: the folder above the script's that holds the build's
# machinery, however deep below tests/ the script lies.
srctree=$(cd "$(dirname "$0")" && while [ ! -f scripts/Makefile.include ] && [ "$(pwd)" != / ]; do cd ..; done; pwd -P)
ktap=$srctree/tests/ktap
. "$ktap.sh"

# The library's facts, as its own files hold them: the link-name prefix
# as libtesk.mk sets it, the version, and the SONAME that its major
# number makes.
SYMPREFIX=$(sed -n 's/^SYMPREFIX[[:space:]]*:=[[:space:]]*//p' "$srctree/lib/libtesk/libtesk.mk")
version=$("$srctree/scripts/version" "$srctree/lib/libtesk/VERSION")
soname=libtesk.so.${version%%.*}
map=$srctree/lib/libtesk/libtesk.map
interface() { "$srctree/scripts/interface" "$map" "$1"; }
# report_fact NAME: what the reports must hold, as one of the one-line
# definitions of tests/expected_reports.h gives it (REPORT_LINE_S1...).
report_fact() {
	sed -n "s/^#define $1[[:space:]][[:space:]]*//p" "$srctree/tests/expected_reports.h"
}

# copies_of STRING FILE: how many times FILE holds STRING as the end of
# a zero-terminated string, as the compilers lay out a string literal.
copies_of() {
	tr '\0' '\n' < "$2" | awk -v s="$1" '
		length($0) >= length(s) && substr($0, length($0) - length(s) + 1) == s { n++ }
		END { print n + 0 }'
}

# tree_files LIST: writes the tree's own files into LIST, one per line,
# relative to the tree: those that git tracks, as the checkout holds
# them; in an unpacked release, those its MANIFEST names (make dist
# writes it); in a tree that neither lists (a scratch copy), its
# top-level files and those of the folders that scripts/source-dirs
# names.  A user's own file in a checkout or a release, such as the
# README's caller.c saved in its root, is none of them.  tree_from says
# which it was.
tree_files() {
	if [ -e "$srctree/.git" ] && git -C "$srctree" ls-files > "$1.git" 2> /dev/null && [ -s "$1.git" ]; then
		(cd "$srctree" && while IFS= read -r f; do
			[ ! -f "$f" ] || printf '%s\n' "$f"
		done) < "$1.git" > "$1"
		tree_from="that git tracks"
	elif [ ! -e "$srctree/.git" ] && [ -f "$srctree/MANIFEST" ]; then
		(cd "$srctree" && while IFS= read -r f; do
			[ ! -f "$f" ] || printf '%s\n' "$f"
		done) < "$srctree/MANIFEST" > "$1"
		tree_from="that the release's MANIFEST names"
	else
		(cd "$srctree" && {
			find . -maxdepth 1 -type f
			for d in $(cat scripts/source-dirs); do
				[ "$d" = .git ] || [ ! -d "$d" ] || find "$d" -type f
			done
		} | sed 's|^\./||' | sort) > "$1"
		tree_from="of the tree's folders"
	fi
	rm -f "$1.git"
}

# copy_tree DEST: a copy of the tree's own files (tree_files), for a
# scratch build, writable whatever the modes of the checkout.
copy_tree() {
	mkdir -p "$1" || return 1
	tree_files "$WORK/tree-files" || return 1
	# tar makes the folders with modes of its own, where cp --parents
	# would take a read-only checkout's, and then could not fill them.
	tar -C "$srctree" -cf "$WORK/tree-files.tar" --no-recursion -T "$WORK/tree-files" || return 1
	tar -C "$1" -xf "$WORK/tree-files.tar" --no-same-owner || return 1
	rm -f "$WORK/tree-files.tar"
	chmod -R u+w "$1"
}

# A scratch build's environment: none of the caller's variables, make's
# or any other, but a PATH, and a HOME and temporary folder of the
# check's own.  "scratch_env DIR COMMAND..." runs COMMAND so, with DIR
# holding the home and temporary folders.  JOBS, when set, carries the
# calling make's job slots ("-j --jobserver-auth=R,W").
scratch_env() {
	local env_dir=$1
	shift
	mkdir -p "$env_dir/home" "$env_dir/tmp"
	env -i PATH="${SCRATCH_PATH:-$PATH}" HOME="$env_dir/home" TMPDIR="$env_dir/tmp" \
		LANG=C.UTF-8 LIBTESK_INSIDE_BUILD_CHECKS=1 ${JOBS:+"MAKEFLAGS=$JOBS"} "$@"
}

# scratch_make DIR ARGS...: make in DIR, in such an environment of its
# own (its folders in $WORK/env), within the suite's limit;
# SCRATCH_WRAP, when set, is a command that runs make ("faketime -f
# +3650d").
scratch_make() {
	scratch_make_dir=$1
	shift
	# shellcheck disable=SC2086
	scratch_env "$WORK/env" ${SCRATCH_WRAP-} \
		make --no-print-directory -C "$scratch_make_dir" "$@"
}

# doc_block FILE HEADING FENCE [all]: the lines of the first block that
# FENCE opens (```sh, ```text...) in the section of FILE (below the
# tree) whose heading is HEADING ("## Debugging"), or of every such block
# with "all", as FILE shows them, for the checks that run or compare
# them.  readme_block SECTION FENCE [all]: the same in the README's
# section "## SECTION".
doc_block() {
	awk -v section="$2" -v fence="$3" -v all="${4-}" '
		!on && /^##/ { here = ($0 == section); next }
		here && !on && $0 == fence { on = 1; next }
		on && $0 == "```" { if (all != "all") exit; on = 0; next }
		on { print }' "$srctree/$1"
}
readme_block() {
	doc_block README.md "## $1" "$2" "${3-}"
}

# readme_view DIR STAGE: DIR as a clone's root looks to the README's
# lines, which run from there: the tree's source folders linked into
# it, an obj/ of its own, and STAGE, the DESTDIR of an install with the
# default prefix, at obj/stage, where the README installs.
readme_view() {
	mkdir -p "$1/obj" || return 1
	for dir in $(cat "$srctree/scripts/source-dirs"); do
		[ "$dir" = .git ] || [ ! -d "$srctree/$dir" ] || ln -s "$srctree/$dir" "$1/$dir" || return 1
	done
	ln -s "$2" "$1/obj/stage"
}

# bounded LIMIT COMMAND...: runs COMMAND for at most LIMIT seconds, a
# limit that a slow machine does not reach; past it COMMAND is ended, and
# the status is 124.  It runs in a process group of its own
# (scripts/group, as run-suite runs a suite), which ends whole when the
# check ends or is stopped, and when the limit is reached.  COMMAND keeps
# the caller's standard input.
bounded() {
	"$srctree/scripts/group" -t "$@"
}
# hang STATUS LIMIT: what the end of bounded at its limit says.
hang() {
	[ "$1" -ne 124 ] || echo "no end within $2 s: it hangs"
}
