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

test_watch_keeps_the_title_and_help_the_reader_saw() {
  local path=$work/titled.txt
  {
    printf 'Top ~/H{The Own Title}~/F{Own help keys}\n'
    for i in $(seq 2 60); do printf 'Titled line %d\n' "$i"; done
  } >"$path"
  start titled -- titled.txt --watch
  wait_for titled "The Own Title" || return 1
  keys titled PgDn
  wait_for titled "Row=0024" || return 1
  # A save whose first line is not on the screen: the rows stay as they were.
  sed 's/^Titled line 30$/Titled line 30, saved again/' "$path" >"$path.new" && mv "$path.new" "$path"
  wait_for titled "saved again" || return 1
  screen titled | head -1 | grep -qF "The Own Title" || fail "title after the reload: $(screen titled | head -1)" ||
    return 1
  screen titled | tail -1 | grep -qF "Own help keys" || fail "help after the reload: $(screen titled | tail -1)" ||
    return 1
  # The new document changes them once its line is drawn.
  sed 's/The Own Title/A Newer Title/' "$path" >"$path.new" && mv "$path.new" "$path"
  wait_for titled "saved again" || return 1
  keys titled Home
  wait_for titled "A Newer Title"
}

test_watch_prints_a_broken_save_whole_at_the_end() {
  local name=a-document-with-a-rather-long-name-to-watch.txt
  for i in $(seq 1 30); do printf 'Watched line %d\n' "$i"; done >"$work/$name"
  start broken -- "$name" --watch
  wait_for broken "Row=0001" || return 1
  printf 'a bad \377 byte\n' >>"$work/$name"
  wait_for broken "$name: line 31, column 7:" || return 1
  keys broken Escape
  local status
  status=$(wait_exit broken) || return 1
  [ "$status" = 0 ] || fail "exit status $status" || return 1
  joined_screen broken | grep -qxF "tildoc view: $name: line 31, column 7: byte FFh is not valid UTF-8" ||
    fail "no whole error after the end: $(joined_screen broken | tail -3)"
}

test_watch_refuses_a_fifo_put_in_the_file_s_place() {
  local path=$work/piped.txt
  for i in $(seq 1 30); do printf 'Piped line %d\n' "$i"; done >"$path"
  start fifo -- piped.txt --watch
  wait_for fifo "Row=0001" || return 1
  mkfifo "$work/piped.fifo" && mv "$work/piped.fifo" "$path"
  wait_for fifo "piped.txt is a FIFO, not a regular file" || return 1
  # Still the last good document, and its keys still work.
  keys fifo Down
  wait_for fifo "Piped line 24" || return 1
  keys fifo Escape
  local status
  status=$(wait_exit fifo) || return 1
  [ "$status" = 0 ] || fail "exit status $status"
}
