# checks.sh: what the check scripts share, sourced by each of them.
#
#   result STATUS NAME [DETAIL]  counts one check: "ok NAME" when STATUS is
#                                0, otherwise "FAIL NAME" and DETAIL below it
#   skip NAME                    counts one check as skipped, NAME saying why
#   summary WHAT                 prints the closing line, "WHAT: N passed,
#                                N failed, N skipped", which tests/run-suite
#                                reads; true when nothing failed
#
# A check script ends with "summary WHAT", so that its exit status says
# whether all its checks passed.

pass=0
fail=0
skipped=0

result() {
	if [ "$1" -eq 0 ]; then
		pass=$((pass + 1))
		echo "ok    $2"
	else
		fail=$((fail + 1))
		echo "FAIL  $2"
		[ -n "${3-}" ] && printf '%s\n' "$3" | head -n 40 | sed 's/^/      /'
	fi
	return 0
}

skip() {
	skipped=$((skipped + 1))
	echo "skip  $1"
}

summary() {
	echo "$1: $pass passed, $fail failed, $skipped skipped"
	[ "$fail" -eq 0 ]
}

# copy_tree SRCTREE DEST: a copy of the tree's sources, for a scratch
# build: its top-level files and the folders that scripts/source-dirs
# names, but the repository itself.
copy_tree() {
	mkdir -p "$2" || return 1
	find "$1" -maxdepth 1 -type f -exec cp -p {} "$2/" \; || return 1
	for dir in $(cat "$1/scripts/source-dirs"); do
		[ "$dir" = .git ] || [ ! -d "$1/$dir" ] || cp -R -p "$1/$dir" "$2/" || return 1
	done
}

# A scratch build's environment: none of the caller's variables, make's
# or any other, but a PATH, and a HOME and temporary folder of the
# check's own.  "scratch_env DIR COMMAND..." runs COMMAND so, with DIR
# holding the home and temporary folders.
scratch_env() {
	dir=$1
	shift
	mkdir -p "$dir/home" "$dir/tmp"
	env -i PATH="${SCRATCH_PATH:-$PATH}" HOME="$dir/home" TMPDIR="$dir/tmp" \
		LANG=C.UTF-8 LIBTESK_INSIDE_BUILD_CHECKS=1 "$@"
}
