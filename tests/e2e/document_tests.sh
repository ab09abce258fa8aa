# Sourced by run.sh: what tildoc view makes of the documents it is given.

# The pane's text with wrapped lines joined.
joined_screen() { tm capture-pane -p -J -t "$1" | sed 's/[[:space:]]*$//'; }

test_any_text_opens_with_its_characters_replaced() {
  # A man page formatted as text: U+2010 hyphens, and a snowman with no plain form.
  printf 'LS(1)    User Commands    LS(1)\n\n  ls \342\200\220 list, \342\230\203 too\n  \342\200\220a, \342\200\220\342\200\220all\n' >"$work/man.txt"
  start anytext -- man.txt
  wait_for anytext "ls - list, ? too" || return 1
  wait_for anytext "-a, --all" || return 1
  keys anytext Escape
  local status
  status=$(wait_exit anytext) || return 1
  [ "$status" = 0 ] || fail "exit status $status" || return 1
  local want="tildoc view: replaced 5 characters that code page 437 lacks (tildoc check man.txt lists them)"
  joined_screen anytext | grep -qxF "$want" || fail "no count after the end: $(joined_screen anytext | tail -3)" ||
    return 1
  # --strict refuses it, as build does.
  start strict -- --strict man.txt
  status=$(wait_exit strict) || return 1
  [ "$status" = 2 ] || fail "--strict: exit status $status" || return 1
  wait_for strict "tildoc view: man.txt: line 3, column 6: U+2010"
}
