# End-to-end tests of tildoc view paging long texts that no one here wrote:
# every screen of a run of moves is the one `tildoc run` gives for the same
# keys. Sourced by run.sh, whose helpers they use.

# The moves, each compared on its own: down a page, a line, across and back,
# to the end and the start.
text_moves=(PgDn Down PgDn Up Right PgDn Left End Home)

# page_text NAME DOC [VAR=value...]: views DOC and compares each move's screen.
page_text() {
  local name=$1 doc=$2
  shift 2
  start "$name" "$@" -- "$doc"
  wait_for "$name" "Row=0001" || return 1
  same_as_run "$name" "$doc" "" || return 1
  local script="" move
  for move in "${text_moves[@]}"; do
    keys "$name" "$move"
    script="${script:+$script }$move"
    same_as_run "$name" "$doc" "$script" || { failure="after $script: $failure"; return 1; }
  done
  # And it stays so: nothing written late spoils the last screen (a late
  # write after an earlier move would spoil the next move's).
  sleep 0.3
  [ "$(screen "$name")" = "$(expected "$doc" "$script")" ] ||
    fail "the pane changed again: $(screen "$name")"
}

# The licence texts every Debian system has, for each terminal type the
# viewer is checked on (tmux reads them all; the bytes differ by type).
licence_text() {
  local licence=$1 type=$2 path=/usr/share/common-licenses/$1
  [ -r "$path" ] || fail "no $path (the base-files package has it)" || return 1
  cp "$path" "$work/$licence.txt"
  page_text "licence" "$licence.txt" "TERM=$type"
}

for licence in MPL-2.0 GPL-2 GPL-3 Artistic GFDL-1.3 Apache-2.0; do
  for type in xterm-256color tmux-256color screen-256color xterm linux ansi-mini; do
    eval "test_licence_${licence//[.-]/_}_on_${type//-/_}() { licence_text $licence $type; }"
  done
done

# A text made here with what real ones have: lines far wider than the
# screen, runs of blank lines, indented blocks, a ruler of one character.
test_long_varied_text() {
  awk 'BEGIN {
    for (i = 1; i <= 400; i++) {
      if (i % 37 == 0) { for (j = 0; j < i % 5 + 2; j++) print ""; continue }
      if (i % 23 < 4) { printf "        %d. an indented block line, %s\n", i, substr("abcdefghij", 1, i % 10); continue }
      if (i % 17 == 0) { s = ""; for (j = 0; j < 150 + i % 40; j++) s = s "="; print s; continue }
      line = "Line " i ":"
      for (j = 0; j < i % 31; j++) line = line " word" j
      print line
    }
  }' >"$work/varied.txt"
  page_text varied varied.txt TERM=xterm-256color
}
