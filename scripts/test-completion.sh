#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the bash completion of dedupix-cli: COMPLETION is the file to test; with PROGRAM (a
# dedupix-cli), also that every option its --help names completes. Needs bash-completion.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 COMPLETION [PROGRAM]" >&2; exit 2; }
completion="$(realpath "$1")"
program="${2:+$(realpath "$2")}"

# bash-completion's helpers, as an interactive bash has them.
source /usr/share/bash-completion/bash_completion
source "$completion"

fixture="$(mktemp -d)"
trap 'rm -rf "$fixture"' EXIT
mkdir "$fixture/photos" "$fixture/sub" "$fixture/-odd"
touch "$fixture/file.txt" "$fixture/old.Dedupix"
cd "$fixture"

# Completes the last of the words after dedupix-cli, as bash would; prints the candidates
# sorted, one a line.
complete_words() {
  COMP_WORDS=(dedupix-cli "$@")
  COMP_CWORD=$#
  COMP_LINE="${COMP_WORDS[*]}"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _dedupix_cli dedupix-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | sort
}

passed=0
failed=0
# The words typed (the last one being completed, '' for none yet) | the candidates.
while IFS='|' read -r typed expected; do
  eval "words=($typed)"
  got="$(complete_words "${words[@]}" | tr '\n' ' ' | sed 's/ $//')"
  want="$(tr ' ' '\n' <<<"$expected" | sed '/^$/d' | sort | tr '\n' ' ' | sed 's/ $//')"
  if [ "$got" = "$want" ]; then
    passed=$((passed + 1))
  else
    echo "FAIL: dedupix-cli $typed: got '$got', want '$want'" >&2
    failed=$((failed + 1))
  fi
done <<'CASES'
--fo|--format
--allow|--allow-fuzzy --allow-losing-all-copies --allow-similar
--no-c|--no-cache
--tru|--trust-cache
--cl|--clear-cache
--mark|--mark --mark-folder --mark-pattern
--format j|json
--format ''|text json csv fdupes
--format=j|json
--types=zero,d|zero,dup
--threads ''|
--hidden=|
--types zero,d|zero,dup
-t dup,name,|dup,name,zero dup,name,portions dup,name,similar
-t ''|zero dup name portions similar
--similarity ''|very-high high medium low
--list s|similar
--keep l|largest-resolution largest-file
--list p|portions
--keep newest|newest newest-version
--mark s|smaller
--pattern ''|
--since ''|
--exclude ''|
--exclude=node|
--min-s|--min-size
--max-size ''|
--one|--one-file-system
--ex|--exclude
''|photos sub -odd
sub|sub
--mark-folder ''|photos sub -odd
--move-to -|-odd
--reference ''|photos sub -odd
--only|--only-with-reference
--link ''|shared hard symbolic
--link=h|hard
--abs|--absolute
--mark-folder -|-odd
--save ''|file.txt old.Dedupix photos sub -odd
-o f|file.txt
--load ''|old.Dedupix photos sub -odd
-- -|-odd
-- --fo|
CASES

# Every option of the program's own help completes to itself.
if [ -n "$program" ]; then
  for option in $("$program" --help | grep -oE -- '(^|[ ,])--?[a-z0-9][a-z0-9-]*' | tr -d ' ,' | sort -u); do
    if complete_words "$option" | grep -qxF -- "$option"; then
      passed=$((passed + 1))
    else
      echo "FAIL: $option of '$program --help' does not complete" >&2
      failed=$((failed + 1))
    fi
  done
fi

echo "completion: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
