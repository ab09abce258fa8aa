# End-to-end tests of the reader's own options of tildoc view: sourced by
# run.sh, whose helpers they use.

test_pager_keys_act_as_the_viewer_keys() {
  start pager -- --pager-keys doc.txt
  wait_for pager "Row=0001" || return 1
  keys pager j j k Space
  same_as_run pager doc.txt "Down Down Up PgDn" || return 1
  keys pager G b g
  same_as_run pager doc.txt "Down Down Up PgDn End PgUp Home" || return 1
  # In the find prompt the letters are typed as they are, even typed ahead.
  keys pager -l /zanzibar
  keys pager Enter
  wait_for pager "Row=0070" || return 1
  keys pager n
  same_as_run pager doc.txt 'Down Down Up PgDn End PgUp Home F "zanzibar" Enter C' || return 1
  keys pager q
  local status
  status=$(wait_exit pager) || return 1
  [ "$status" = 0 ] || fail "exit status $status"
}

test_pager_letters_are_plain_keys_by_default() {
  start nopager -- doc.txt
  wait_for nopager "Row=0001" || return 1
  keys nopager j Space q
  sleep 0.3
  same_as_run nopager doc.txt "j Space q"
}

test_restore_screen_gives_the_old_screen_back() {
  start restore -- --restore-screen doc.txt
  wait_for restore "Row=0001" || return 1
  keys restore Escape
  local status
  status=$(wait_exit restore) || return 1
  [ "$status" = 0 ] || fail "exit status $status" || return 1
  # The pane's normal screen was empty before: none of the document is left.
  ! screen restore | grep -q "fixture" || fail "the document stayed: $(screen restore)" || return 1
  [ "$(pane_modes restore)" = "0 1 0 0" ] || fail "terminal modes: $(pane_modes restore)"
}

test_notice_names_the_size_and_the_resize_command() {
  mkdir -p "$work/resize-bin"
  printf '#!/bin/sh\nexit 0\n' >"$work/resize-bin/resize"
  chmod +x "$work/resize-bin/resize"
  start short "PATH=$work/resize-bin:/usr/bin:/bin" -- doc.txt
  wait_for short "Row=0001" || return 1
  tm resize-window -t short -x 80 -y 24
  wait_for short "This one has 80 columns and 24 rows." || return 1
  wait_for short "Make it 1 row taller to see the document." || return 1
  wait_for short "resize -s 25 80" || return 1
  tm resize-window -t short -x 80 -y 25
  wait_for short "Row=0001"
}

test_failed_write_gives_its_reason_at_the_end() {
  # The pane's own tools, but no lp or lpr.
  mkdir -p "$work/nospool"
  local tool
  for tool in stty sleep; do ln -sf "$(command -v "$tool")" "$work/nospool/$tool"; done
  start failwrite "PATH=$work/nospool" -- doc.txt
  wait_for failwrite "Row=0001" || return 1
  keys failwrite T
  wait_for failwrite "ENTER:" || return 1
  keys failwrite -l nowhere/out.txt
  keys failwrite Enter
  wait_for failwrite "Write failed" || return 1
  # Nothing on the emulated screen but the viewer's own message.
  screen failwrite | grep -q "cannot create" && fail "the reason shows on the PC's screen" && return 1
  keys failwrite x T
  wait_for failwrite "ENTER:" || return 1
  keys failwrite Home
  keys failwrite -l LPT1
  keys failwrite Enter
  wait_for failwrite "Write failed" || return 1
  keys failwrite x Escape
  local status
  status=$(wait_exit failwrite) || return 1
  [ "$status" = 0 ] || fail "exit status $status" || return 1
  wait_for failwrite "tildoc view: cannot create nowhere/out.txt: No such file or directory" || return 1
  wait_for failwrite "tildoc view: printing needs lp or lpr"
}

test_ctrl_z_suspends_and_fg_redraws() {
  # An interactive shell with job control around the viewer.
  tm new-session -d -s ctrlz -x 80 -y 25 \
    "env -i PATH=/usr/bin:/bin HOME=$work TERM=tmux-256color LANG=C.UTF-8 PS1='prompt\$ ' bash --norc -i" ||
    return 1
  wait_for ctrlz 'prompt$' || return 1
  keys ctrlz "cd $work && stty -a > ctrlz.stty-before && $(printf '%q' "$TILDOC") view doc.txt" Enter
  wait_for ctrlz "Row=0001" || return 1
  keys ctrlz Down
  wait_for ctrlz "Row=0002" || return 1
  keys ctrlz C-z
  wait_for ctrlz "Stopped" || return 1
  # The shell has its terminal back as it was.
  [ "$(pane_modes ctrlz)" = "0 1 0 0" ] || fail "modes while stopped: $(pane_modes ctrlz)" || return 1
  keys ctrlz "stty -a > ctrlz.stty-stopped" Enter
  wait_for ctrlz 'prompt$' || return 1
  sleep 0.2
  cmp -s "$work/ctrlz.stty-before" "$work/ctrlz.stty-stopped" ||
    fail "stty while stopped: $(diff "$work/ctrlz.stty-before" "$work/ctrlz.stty-stopped")" || return 1
  keys ctrlz "clear; fg" Enter
  # The whole screen again, where the reader left it, and the keys work.
  same_as_run ctrlz doc.txt "Down" || return 1
  [ "$(pane_modes ctrlz)" = "1 1 1 1" ] || fail "modes after fg: $(pane_modes ctrlz)" || return 1
  keys ctrlz Down
  same_as_run ctrlz doc.txt "Down Down"
}

test_an_edited_executable_shows_with_the_viewers_own_state() {
  "$TILDOC" build "$work/doc.txt" -q -o "$work/EDITED.EXE" || return 1
  # A name in file_field, a write prompt asking for Enter, PgDn and T swapped
  # in scan_table: places of the template at their file offsets.
  local file=$work/EDITED.EXE
  printf 'WRITTEN.TXT' | dd of="$file" bs=1 seek=$((0xFCB - 0x100 + 0x40)) conv=notrunc 2>/dev/null
  printf 'Press Enter to continue$' |
    dd of="$file" bs=1 seek=$((0xF54 - 0x100 + 0x40)) conv=notrunc 2>/dev/null
  printf '\024\120\110\121' | dd of="$file" bs=1 seek=$((0x108B - 0x100 + 0x40)) conv=notrunc 2>/dev/null
  start edited -- EDITED.EXE
  wait_for edited "Row=0001" || return 1
  keys edited PageDown
  wait_for edited "Row=0024" || return 1
  keys edited Enter
  screen edited | grep -q "Press Enter" && fail "the file's write prompt is shown" && return 1
  keys edited Escape
  local status
  status=$(wait_exit edited) || return 1
  [ "$status" = 0 ] || fail "exit status $status" || return 1
  [ ! -e "$work/WRITTEN.TXT" ] || fail "the file's name was written"
}
