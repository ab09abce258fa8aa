#!/usr/bin/env bash
# End-to-end tests of tildoc view in a real terminal: each test runs the
# viewer in its own tmux pane of 80x25 (tmux provides the pseudo-terminal, so
# no terminal is needed around this script), types with send-keys and reads
# the screen with capture-pane. Where the headless runner can say what the
# screen must be, the pane is compared with `tildoc run` on the same keys.
#
#   TILDOC=path/to/tildoc tests/e2e/run.sh [test_name...]
#
# Needs tmux; prints one line a test and a closing "N passed, N failed".
set -u

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
TILDOC=${TILDOC:-$root/build/tildoc}
if [ ! -x "$TILDOC" ]; then
  echo "tests/e2e: no tildoc at $TILDOC (set TILDOC)" >&2
  exit 2
fi
if ! command -v tmux >/dev/null; then
  echo "tests/e2e: tmux is not installed" >&2
  exit 2
fi
TILDOC=$(cd "$(dirname "$TILDOC")" && pwd)/$(basename "$TILDOC")

work=$(mktemp -d "${TMPDIR:-/tmp}/tildoc-e2e.XXXXXX")
# Each test has a tmux server of its own, so none waits for another's to end.
socket=$work/tmux-setup.sock
cat >"$work/tmux.conf" <<'EOF'
set -g default-terminal tmux-256color
set -g status off
set -g escape-time 0
set -g history-limit 0
EOF

cleanup() {
  tmux -S "$socket" kill-server 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

tm() { tmux -S "$socket" -f "$work/tmux.conf" "$@"; }

# --- helpers ---------------------------------------------------------------

failure=""
fail() {
  failure="$*"
  return 1
}

# start NAME [VAR=value...] -- ARGS...: tildoc view ARGS in a new 80x25 pane.
# The wrapper keeps the pane open afterwards and records the exit status and
# the terminal modes before and after.
start() {
  local name=$1
  shift
  local env=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    env+=("$1")
    shift
  done
  shift
  {
    echo '#!/bin/sh'
    echo 'export LANG=C.UTF-8 LC_ALL=C.UTF-8'
    for assignment in ${env[@]+"${env[@]}"}; do printf 'export %q\n' "$assignment"; done
    printf 'cd %q\n' "$work"
    printf 'stty -a > %q\n' "$work/$name.stty-before"
    printf '%q view' "$TILDOC"
    printf ' %q' "$@"
    echo
    printf 'echo $? > %q\n' "$work/$name.exit"
    printf 'stty -a > %q\n' "$work/$name.stty-after"
    echo 'exec sleep 3600'
  } >"$work/$name.sh"
  chmod +x "$work/$name.sh"
  tm new-session -d -s "$name" -x 80 -y 25 "$work/$name.sh" || fail "cannot start tmux"
}

keys() {
  local name=$1
  shift
  tm send-keys -t "$name" "$@"
}

# The pane's text, trailing blanks removed.
screen() { tm capture-pane -p -t "$1" | sed 's/[[:space:]]*$//'; }
# With the colours as escape sequences.
screen_colours() { tm capture-pane -p -e -t "$1"; }

# wait_for NAME TEXT [SECONDS]: until the pane shows TEXT.
wait_for() {
  local name=$1 text=$2 limit=${3:-10}
  local end=$((SECONDS + limit))
  while [ $SECONDS -le $end ]; do
    screen "$name" | grep -qF -- "$text" && return 0
    sleep 0.05
  done
  fail "the screen never showed \"$text\"; it shows:
$(screen "$name")"
}

wait_gone() {
  local name=$1 text=$2 limit=${3:-10}
  local end=$((SECONDS + limit))
  while [ $SECONDS -le $end ]; do
    screen "$name" | grep -qF -- "$text" || return 0
    sleep 0.05
  done
  fail "the screen still shows \"$text\""
}

# wait_exit NAME [SECONDS]: until tildoc has ended; prints its exit status.
wait_exit() {
  local name=$1 limit=${2:-10}
  local end=$((SECONDS + limit))
  while [ $SECONDS -le $end ]; do
    if [ -s "$work/$name.exit" ]; then
      cat "$work/$name.exit"
      return 0
    fi
    sleep 0.05
  done
  fail "tildoc view did not end"
}

# expected DOC KEYS [ARGS...]: the screen `tildoc run` gives for the keys.
expected() {
  local doc=$1 script=$2
  shift 2
  (cd "$work" && "$TILDOC" run "$doc" --keys "$script" "$@") | sed 's/[[:space:]]*$//'
}

# same_as_run NAME DOC KEYS [ARGS...]: the pane comes to show what the
# headless runner shows after the same keys.
same_as_run() {
  local name=$1 doc=$2 script=$3
  shift 3
  local want
  want=$(expected "$doc" "$script" "$@") || fail "tildoc run failed"
  local end=$((SECONDS + 10))
  while [ $SECONDS -le $end ]; do
    [ "$(screen "$name")" = "$want" ] && return 0
    sleep 0.05
  done
  fail "the pane differs from tildoc run --keys '$script':
$(diff <(echo "$want") <(screen "$name"))"
}

# same_cursor_as_run NAME DOC KEYS: the pane's cursor is where tildoc run says.
same_cursor_as_run() {
  local name=$1 doc=$2 script=$3
  local want
  want=$(cd "$work" && "$TILDOC" run "$doc" --keys "$script" --cursor | tail -1 | sed 's/^cursor //')
  local end=$((SECONDS + 5))
  while [ $SECONDS -le $end ]; do
    [ "$(tm display-message -p -t "$name" '#{cursor_y} #{cursor_x}')" = "$want" ] && return 0
    sleep 0.05
  done
  fail "cursor at $(tm display-message -p -t "$name" '#{cursor_y} #{cursor_x}'), tildoc run says $want"
}

row_indicator() { screen "$1" | grep -o 'Row=[0-9]*' | tail -1; }

# The pane's terminal state: alternate screen, cursor shown, keypad modes.
pane_modes() {
  tm display-message -p -t "$1" '#{alternate_on} #{cursor_flag} #{keypad_cursor_flag} #{keypad_flag}'
}

# The tildoc process under the pane's shell, from /proc (no procps needed).
viewer_pid() {
  local shell_pid stat pid name state parent rest
  shell_pid=$(tm display-message -p -t "$1" '#{pane_pid}')
  for stat in /proc/[0-9]*/stat; do
    # A process may end between the glob and the read.
    { read -r pid name state parent rest <"$stat"; } 2>/dev/null || continue
    if [ "$parent" = "$shell_pid" ] && [ "$name" = "(tildoc)" ]; then
      echo "$pid"
      return 0
    fi
  done
  fail "no tildoc process in pane $1"
}

# A document of 120 numbered lines with colours, a mark on line 50 and a
# word to find on line 70.
make_document() {
  local path=$work/doc.txt
  {
    printf '~1FThe fixture document, line 1\n'
    for i in $(seq 2 120); do
      case $i in
        50) printf 'Line %d ~#1has the first mark\n' "$i" ;;
        3) printf 'Line %d has ~9Fblinking~1F text\n' "$i" ;;
        70) printf 'Line %d holds the word zanzibar\n' "$i" ;;
        *) printf 'Line %d of the fixture, with ~4Ecolour~1F here\n' "$i" ;;
      esac
    done
  } >"$path"
}

# --- tests -----------------------------------------------------------------

test_first_page_is_the_emulated_screen() {
  start first -- doc.txt
  wait_for first "Row=0001" || return 1
  same_as_run first doc.txt "" || return 1
  # 1Fh in fixed 256-colour entries: bright white (231) on the PC's blue (19);
  # the footer 70h: black (16) on light grey (248); ~4E yellow on red.
  local colours
  colours=$(screen_colours first)
  grep -q $'\e\\[38;5;231m\e\\[48;5;19m' <<<"$colours" || grep -q '38;5;231;48;5;19m' <<<"$colours" ||
    fail "no bright white on blue: $(head -3 <<<"$colours" | cat -v)" || return 1
  grep -q '38;5;16' <<<"$colours" && grep -q '48;5;248' <<<"$colours" || fail "no footer colours" || return 1
  grep -q '38;5;227' <<<"$colours" && grep -q '48;5;124' <<<"$colours" || fail "no yellow on red" || return 1
  # 9Fh: the blink bit blinks, on the same blue.
  grep -a 'Line 3 ' <<<"$colours" | grep -q $'\e\\[5m' || fail "no blink: $(grep -a 'Line 3 ' <<<"$colours" | cat -v)" ||
    return 1
  # The terminal's cursor stands where the BIOS cursor is, in both output paths.
  same_cursor_as_run first doc.txt "" || return 1
  keys first S Down
  same_as_run first doc.txt "S Down" || return 1
  same_cursor_as_run first doc.txt "S Down"
}

test_down_pgdn_end_and_esc() {
  start moves -- doc.txt
  wait_for moves "Row=0001" || return 1
  keys moves Down
  same_as_run moves doc.txt "Down" || return 1
  keys moves PgDn
  same_as_run moves doc.txt "Down PgDn" || return 1
  keys moves End
  same_as_run moves doc.txt "Down PgDn End" || return 1
  keys moves Up Up
  same_as_run moves doc.txt "Down PgDn End Up Up" || return 1
  keys moves Escape
  local status
  status=$(wait_exit moves) || return 1
  [ "$status" = 0 ] || fail "exit status $status" || return 1
  # The final screen stays, down to the cursor's row (23); the prompt would follow.
  local want
  want=$(expected doc.txt "Down PgDn End Up Up Esc" | head -24)
  [ "$(screen moves | head -24)" = "$want" ] ||
    fail "final screen differs: $(diff <(echo "$want") <(screen moves | head -24))" || return 1
  [ "$(pane_modes moves)" = "0 1 0 0" ] || fail "terminal modes after Quit: $(pane_modes moves)" || return 1
  cmp -s "$work/moves.stty-before" "$work/moves.stty-after" || fail "stty modes changed"
}

test_keys_typed_ahead_are_all_kept() {
  start ahead -- doc.txt
  wait_for ahead "Row=0001" || return 1
  # More keys at once than the BIOS buffer's 15: none is lost.
  keys ahead Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down
  wait_for ahead "Row=0021" || return 1
  same_as_run ahead doc.txt "$(printf 'Down %.0s' $(seq 20))"
}

test_find_with_typed_text() {
  start find -- doc.txt
  wait_for find "Row=0001" || return 1
  keys find F
  sleep 0.3
  keys find -l zanzibar
  keys find Enter
  wait_for find "Row=0070" || return 1
  same_as_run find doc.txt 'F "zanzibar" Enter' || return 1
  keys find C
  same_as_run find doc.txt 'F "zanzibar" Enter C'
}

test_function_key_jumps_to_its_mark() {
  start mark -- doc.txt
  wait_for mark "Row=0001" || return 1
  keys mark F1
  wait_for mark "Row=0050" || return 1
  same_as_run mark doc.txt "F1" || return 1
  # Shift-F1 is no command: nothing changes.
  keys mark S-F1 F12
  sleep 0.3
  same_as_run mark doc.txt "F1 Shift-F1 F12"
}

test_ctrl_s_reaches_the_viewer_and_scrolls() {
  start scroll -- doc.txt
  wait_for scroll "Row=0001" || return 1
  # Flow control would swallow Ctrl-S; here it starts the scroll, 8 ticks a line.
  keys scroll C-s
  wait_for scroll "Line 24 of the fixture" 5 || return 1
  wait_for scroll "Line 26 of the fixture" 5 || return 1
  # Any other key stops it and the footer shows where it stopped.
  keys scroll x
  wait_gone scroll "Row=0001" 5 || return 1
  local stopped
  stopped=$(row_indicator scroll)
  sleep 1.2
  [ "$(row_indicator scroll)" = "$stopped" ] || fail "still scrolling after a key"
}

test_alt_s_with_the_esc_prefix_scrolls() {
  start alt -- doc.txt
  wait_for alt "Row=0001" || return 1
  keys alt M-s
  wait_for alt "Line 25 of the fixture" 5 || return 1
  # Ins thrice: one tick a line, so twenty lines take about a second.
  keys alt IC IC IC
  wait_for alt "Line 60 of the fixture" 5 || return 1
  keys alt Escape
  local status
  status=$(wait_exit alt) || return 1
  [ "$status" = 0 ] || fail "exit status $status"
}

test_small_pane_shows_the_notice_and_keeps_the_state() {
  start small -- doc.txt
  wait_for small "Row=0001" || return 1
  keys small Down Down
  wait_for small "Row=0003" || return 1
  tm resize-window -t small -x 60 -y 20
  wait_for small "of at least 80 columns and 25 rows." || return 1
  wait_for small "This one has 60 columns and 20 rows." || return 1
  # Keys still act while the notice shows.
  keys small Down
  sleep 0.3
  tm resize-window -t small -x 80 -y 25
  wait_for small "Row=0004" || return 1
  same_as_run small doc.txt "Down Down Down" || return 1
  # Larger is fine: the screen stays at the top left.
  tm resize-window -t small -x 100 -y 30
  sleep 0.3
  local want
  want=$(expected doc.txt "Down Down Down")
  [ "$(screen small | head -25)" = "$want" ] || fail "screen in a larger pane differs"
}

test_final_screen_without_an_alternate_screen() {
  # The Linux console's entry has no alternate screen: the last screen simply
  # stays, and the cursor goes below the BIOS cursor's row for the prompt.
  start console TERM=linux -- doc.txt
  wait_for console "Row=0001" || return 1
  keys console PgDn
  wait_for console "Row=0024" || return 1
  keys console Escape
  local status
  status=$(wait_exit console) || return 1
  [ "$status" = 0 ] || fail "exit status $status" || return 1
  local want
  want=$(expected doc.txt "PgDn Esc" | head -24)
  [ "$(screen console | head -24)" = "$want" ] ||
    fail "final screen differs: $(diff <(echo "$want") <(screen console | head -24))" || return 1
  [ "$(tm display-message -p -t console '#{cursor_y} #{cursor_x}')" = "24 0" ] ||
    fail "cursor at $(tm display-message -p -t console '#{cursor_y} #{cursor_x}')"
}

test_signals_restore_the_terminal() {
  local signal number
  for signal in TERM HUP INT; do
    number=$(kill -l "$signal")
    start "sig$signal" -- doc.txt
    wait_for "sig$signal" "Row=0001" || return 1
    [ "$(pane_modes "sig$signal")" = "1 1 1 1" ] || fail "viewer modes: $(pane_modes "sig$signal")" || return 1
    local pid
    pid=$(viewer_pid "sig$signal") || return 1
    kill -s "$signal" "$pid"
    local status
    status=$(wait_exit "sig$signal") || return 1
    [ "$status" = $((128 + number)) ] || fail "SIG$signal: exit status $status" || return 1
    [ "$(pane_modes "sig$signal")" = "0 1 0 0" ] ||
      fail "SIG$signal: modes left $(pane_modes "sig$signal")" || return 1
    cmp -s "$work/sig$signal.stty-before" "$work/sig$signal.stty-after" ||
      fail "SIG$signal: stty modes changed: $(diff "$work/sig$signal.stty-before" "$work/sig$signal.stty-after")" ||
      return 1
  done
}

test_ctrl_c_leaves_like_an_interrupt() {
  start ctrlc -- doc.txt
  wait_for ctrlc "Row=0001" || return 1
  keys ctrlc C-c
  local status
  status=$(wait_exit ctrlc) || return 1
  [ "$status" = 130 ] || fail "exit status $status" || return 1
  cmp -s "$work/ctrlc.stty-before" "$work/ctrlc.stty-after" || fail "stty modes changed"
}

# now_ms: the monotonic clock in milliseconds.
now_ms() { echo $(($(date +%s%N) / 1000000)); }

test_looping_document_still_leaves() {
  # The T on the only page sends the view home at every drawing: the document
  # redraws itself without end and never reads a key. A key typed first is
  # drained; then Esc, Ctrl-C and the ending signals still end the viewer at
  # once, with the terminal as it was.
  printf 'line 1 ~/T\r\nline 2\r\n' >"$work/loop.txt"
  local way
  for way in Esc C-c TERM HUP; do
    local name=loop$way
    name=${name//-/}
    start "$name" -- --cp437 loop.txt
    wait_for "$name" "loop.txt" || return 1
    sleep 0.2
    keys "$name" Down
    sleep 0.3
    local began
    began=$(now_ms)
    case $way in
      Esc) keys "$name" Escape ;;
      C-c) keys "$name" C-c ;;
      *)
        local pid
        pid=$(viewer_pid "$name") || return 1
        kill -s "$way" "$pid"
        ;;
    esac
    local status want
    status=$(wait_exit "$name" 5) || return 1
    case $way in
      Esc) want=0 ;;
      C-c) want=130 ;;
      *) want=$((128 + $(kill -l "$way"))) ;;
    esac
    [ "$status" = "$want" ] || fail "$way: exit status $status" || return 1
    local took=$(($(now_ms) - began))
    [ -n "${TILDOC_E2E_TIMES:-}" ] && echo "  $way: ended after $took ms" >&2
    # Generous for a loaded machine; the viewer itself answers within 100 ms.
    [ "$took" -lt 1500 ] || fail "$way: took $took ms to end" || return 1
    [ "$(pane_modes "$name")" = "0 1 0 0" ] || fail "$way: modes left $(pane_modes "$name")" || return 1
    cmp -s "$work/$name.stty-before" "$work/$name.stty-after" ||
      fail "$way: stty modes changed: $(diff "$work/$name.stty-before" "$work/$name.stty-after")" ||
      return 1
  done
}

test_looping_document_sleeps_until_a_key() {
  # Once the viewer has seen the loop it waits for a key in poll: sampled
  # again and again, the process is asleep, where a spinning one would be
  # running (or waiting to run) nearly every time.
  printf 'line 1 ~/T\r\nline 2\r\n' >"$work/sleep.txt"
  start sleep -- --cp437 sleep.txt
  wait_for sleep "sleep.txt" || return 1
  local pid
  pid=$(viewer_pid sleep) || return 1
  sleep 0.3
  local running=0 i state
  for i in $(seq 1 20); do
    state=$(awk '{print $3}' "/proc/$pid/stat")
    [ "$state" = R ] && running=$((running + 1))
    sleep 0.05
  done
  [ "$running" -le 4 ] || fail "running in $running of 20 samples" || return 1
  keys sleep Escape
  local status
  status=$(wait_exit sleep 5) || return 1
  [ "$status" = 0 ] || fail "exit status $status"
}

test_allowed_command_on_the_first_page_leaves_with_esc() {
  # The command runs again after its first Esc, since the first page comes
  # back; the Esc that answers its second wait leaves.
  printf 'Menu ~/X{echo ran >> ran.txt}\nsecond line\n' >"$work/menu.txt"
  rm -f "$work/ran.txt"
  start menu -- --allow-commands menu.txt
  wait_for menu "Press any key to continue......." || return 1
  keys menu Escape
  local end=$((SECONDS + 10))
  while [ $SECONDS -le $end ] && [ "$(wc -l <"$work/ran.txt")" -lt 2 ]; do sleep 0.05; done
  wait_for menu "Press any key to continue......." || return 1
  keys menu Escape
  local status
  status=$(wait_exit menu 5) || return 1
  [ "$status" = 0 ] || fail "exit status $status" || return 1
  [ "$(wc -l <"$work/ran.txt")" = 2 ] || fail "the command ran $(wc -l <"$work/ran.txt") times"
}

test_document_bytes_never_reach_the_terminal() {
  # Escape sequences in the text: clear screen, set title, switch charset.
  printf 'Safe line\n\033]2;HACKED\007 title\n\033[2J\033(0 clear\n\001\002\003 faces\n' >"$work/evil.txt"
  start evil -- evil.txt
  wait_for evil "Row=0001" || return 1
  same_as_run evil evil.txt "" || return 1
  screen evil | grep -qF '←]2;HACKED• title' || fail "escape not shown as glyphs" || return 1
  screen evil | grep -qF '☺☻♥ faces' || fail "control glyphs missing" || return 1
  [ "$(tm display-message -p -t evil '#{pane_title}')" != HACKED ] || fail "the document set the title"
}

test_monochrome_mode() {
  start mono -- --mode 7 doc.txt
  wait_for mono "Row=0001" || return 1
  same_as_run mono doc.txt "" --mode 7 || return 1
  # Mode 7 has no colours: grey and white on black, the frame rows reversed.
  local colours
  colours=$(screen_colours mono)
  grep -q '48;5;19' <<<"$colours" && fail "blue in monochrome" && return 1
  grep -q '38;5;16' <<<"$colours" && grep -q '48;5;248' <<<"$colours" || fail "no reverse video"
}

test_wrong_video_mode_leaves_the_message() {
  start wrong -- --mode 1 doc.txt
  local status
  status=$(wait_exit wrong) || return 1
  [ "$status" = 0 ] || fail "exit status $status" || return 1
  screen wrong | grep -qF "Wrong video mode, cannot display text" || fail "no message: $(screen wrong)"
}

test_eight_colour_terminal() {
  start eight TERM=xterm -- doc.txt
  wait_for eight "Row=0001" || return 1
  same_as_run eight doc.txt "" || return 1
  # 1Fh: white (bold light grey) on blue, from the terminal's own eight.
  local colours
  colours=$(screen_colours eight)
  grep -q '44m' <<<"$colours" || fail "no blue background: $(head -3 <<<"$colours" | cat -v)" || return 1
  grep -q '38;5;' <<<"$colours" && fail "256-colour codes sent to an 8-colour terminal"
  return 0
}

test_not_a_terminal_is_an_error() {
  local output status
  output=$(cd "$work" && "$TILDOC" view doc.txt </dev/null 2>&1)
  status=$?
  [ "$status" = 2 ] || fail "exit status $status" || return 1
  grep -q "must be a terminal" <<<"$output" || fail "message: $output"
}

# A document whose line 30 runs a shell command when it is drawn.
make_command_document() {
  local command=$1
  {
    for i in $(seq 1 29); do printf 'Line %d before the command\n' "$i"; done
    printf 'Line 30 ~/X{%s}runs it\n' "$command"
    for i in $(seq 31 60); do printf 'Line %d after the command\n' "$i"; done
  } >"$work/command.txt"
}

test_refused_command_runs_nothing() {
  # Long enough to need two rows of the question.
  make_command_document "echo ran > ran.txt; : a long command that runs past the end of the first row"
  rm -f "$work/ran.txt"
  start refuse -- command.txt
  wait_for refuse "Row=0001" || return 1
  keys refuse PgDn
  wait_for refuse "Run the command?" || return 1
  screen refuse | grep -qF "type y and then Enter" || fail "the answer is not explained" || return 1
  screen refuse | grep -qF "echo ran > ran.txt; : a long command that runs past the" ||
    fail "the command is not shown: $(screen refuse)" || return 1
  screen refuse | grep -qF "first row" || fail "the end of the command is not shown" || return 1
  # A resize redraws the screen and the question with it.
  tm resize-window -t refuse -x 90 -y 30
  sleep 0.5
  tm resize-window -t refuse -x 80 -y 25
  sleep 0.5
  wait_for refuse "Run the command?" || return 1
  sleep 0.5
  keys refuse n
  # As after a failed execution: the message, a key, then the top.
  wait_for refuse "Press any key to continue......." || return 1
  [ ! -e "$work/ran.txt" ] || fail "the refused command ran" || return 1
  keys refuse Space
  wait_for refuse "Row=0001" || return 1
  same_as_run refuse command.txt ""
}

test_esc_at_the_question_leaves_the_document() {
  # A command on the first page is asked about at every drawing of it.
  printf '~/X{echo ran > ran.txt}first page\nsecond line\n' >"$work/first.txt"
  rm -f "$work/ran.txt"
  start leave -- first.txt
  wait_for leave "Run the command?" || return 1
  wait_for leave "Esc leaves the document." || return 1
  # Only a key pressed once the question has been seen answers it.
  sleep 0.5
  keys leave Escape
  local status
  status=$(wait_exit leave) || return 1
  [ "$status" = 0 ] || fail "exit status $status" || return 1
  [ ! -e "$work/ran.txt" ] || fail "the command ran" || return 1
  [ "$(pane_modes leave)" = "0 1 0 0" ] || fail "terminal modes after leaving: $(pane_modes leave)" || return 1
  cmp -s "$work/leave.stty-before" "$work/leave.stty-after" || fail "stty modes changed"
}

test_accepted_command_runs_on_the_terminal() {
  # The command reads the terminal and writes to it.
  make_command_document "echo from-the-command; read answer; echo got \$answer > ran.txt"
  rm -f "$work/ran.txt"
  start accept -- command.txt
  wait_for accept "Row=0001" || return 1
  keys accept PgDn
  wait_for accept "Run the command?" || return 1
  sleep 0.5
  keys accept y
  wait_for accept "Run the command? y" || return 1
  keys accept Enter
  wait_for accept "from-the-command" || return 1
  [ "$(pane_modes accept)" = "0 1 0 0" ] || fail "curses not left: $(pane_modes accept)" || return 1
  keys accept -l hello
  keys accept Enter
  wait_for accept "Press any key to continue......." || return 1
  [ "$(cat "$work/ran.txt" 2>/dev/null)" = "got hello" ] || fail "ran.txt: $(cat "$work/ran.txt" 2>&1)" || return 1
  keys accept x
  # Curses resumes at the top of the document, and the keys work again.
  wait_for accept "Row=0001" || return 1
  same_as_run accept command.txt "" || return 1
  [ "$(pane_modes accept)" = "1 1 1 1" ] || fail "curses not resumed: $(pane_modes accept)" || return 1
  keys accept Down
  same_as_run accept command.txt "Down"
}

test_typed_ahead_answer_never_runs_a_command() {
  # The document asks for a "y" on a waiting page and runs its command on the
  # next line: the second "y" and the Enter typed with it come before the
  # question is up, and a "y" Enter within its first moment is dropped too.
  printf 'Press y to go on~/W\n~/X{echo ran > ran.txt}\n' >"$work/ahead.txt"
  rm -f "$work/ran.txt"
  start typed -- ahead.txt
  wait_for typed "Press y to go on" || return 1
  keys typed y y Enter y Enter
  sleep 0.1
  keys typed y Enter
  wait_for typed "Run the command?" || return 1
  sleep 1
  [ ! -e "$work/ran.txt" ] || fail "a key typed ahead ran the command" || return 1
  screen typed | grep -qF "Run the command? y" && fail "a key typed ahead was taken as the answer" && return 1
  # Some other key is a no; the program's own wait for a key follows.
  keys typed n
  wait_for typed "Press any key to continue......." || return 1
  [ ! -e "$work/ran.txt" ] || fail "the command ran" || return 1
  # Back at the top, the question comes again; Esc after a moment leaves.
  keys typed x
  wait_for typed "Press y to go on" || return 1
  keys typed y
  wait_for typed "Run the command?" || return 1
  sleep 0.5
  keys typed Escape
  local status
  status=$(wait_exit typed) || return 1
  [ "$status" = 0 ] || fail "exit status $status" || return 1
  [ ! -e "$work/ran.txt" ] || fail "the command ran"
}

test_too_small_terminal_runs_no_command() {
  make_command_document "echo ran > ran.txt"
  rm -f "$work/ran.txt"
  start tiny -- command.txt
  wait_for tiny "Row=0001" || return 1
  tm resize-window -t tiny -x 40 -y 4
  sleep 0.3
  keys tiny PgDn
  wait_for tiny "this terminal is too small to show it." || return 1
  sleep 0.5
  keys tiny y
  sleep 0.3
  keys tiny Enter
  sleep 0.5
  [ ! -e "$work/ran.txt" ] || fail "the command ran in a terminal too small for its question" || return 1
  # Larger again: the program's own wait after the failed command, then the top.
  tm resize-window -t tiny -x 80 -y 25
  wait_for tiny "Row=0001" || return 1
  [ ! -e "$work/ran.txt" ] || fail "the command ran"
}

test_signal_ends_the_viewer_while_a_command_runs() {
  # A command that ignores the signal passed on to it does not keep the
  # viewer alive.
  make_command_document "trap '' TERM HUP; echo started; sleep 5"
  start busy -- --allow-commands command.txt
  wait_for busy "Row=0001" || return 1
  keys busy PgDn
  wait_for busy "started" || return 1
  local pid began
  pid=$(viewer_pid busy) || return 1
  began=$(now_ms)
  kill -TERM "$pid"
  local status
  status=$(wait_exit busy 5) || return 1
  local took=$(($(now_ms) - began))
  [ "$status" = 143 ] || fail "exit status $status" || return 1
  [ "$took" -lt 1500 ] || fail "took $took ms to end" || return 1
  cmp -s "$work/busy.stty-before" "$work/busy.stty-after" || fail "stty modes changed"
}

test_allow_commands_runs_without_asking() {
  make_command_document "echo ran > ran.txt"
  rm -f "$work/ran.txt"
  start allowed -- --allow-commands command.txt
  wait_for allowed "Row=0001" || return 1
  keys allowed PgDn
  wait_for allowed "Press any key to continue......." || return 1
  screen allowed | grep -qF "Run the command?" && fail "asked anyway" && return 1
  [ -e "$work/ran.txt" ] || fail "the command did not run" || return 1
  keys allowed Escape
  wait_for allowed "Row=0001"
}

test_printing_goes_to_the_spooler() {
  mkdir -p "$work/bin"
  printf '#!/bin/sh\ncat > %q\n' "$work/printed.txt" >"$work/bin/lp"
  chmod +x "$work/bin/lp"
  rm -f "$work/printed.txt"
  printf 'First line\ncaf\303\251 \342\224\200\n' >"$work/print.txt"
  start print "PATH=$work/bin:$PATH" -- print.txt
  wait_for print "Row=0001" || return 1
  keys print T
  wait_for print "LPT1 or LPT2" || return 1
  keys print -l LPT1
  keys print Enter
  wait_for print "Row=0001" || return 1
  local end=$((SECONDS + 5))
  while [ ! -s "$work/printed.txt" ] && [ $SECONDS -le $end ]; do sleep 0.05; done
  [ "$(cat "$work/printed.txt")" = "$(printf 'First line\ncaf\303\251 \342\224\200')" ] ||
    fail "printed: $(cat -A "$work/printed.txt" 2>&1)"
}

test_printing_without_a_spooler_fails_visibly() {
  mkdir -p "$work/empty"
  # No lp or lpr on this PATH: the printer cannot be opened, as tildoc run has none.
  start noprint "PATH=$work/empty" -- doc.txt
  wait_for noprint "Row=0001" || return 1
  keys noprint T
  wait_for noprint "LPT1 or LPT2" || return 1
  keys noprint -l LPT1
  keys noprint Enter
  same_as_run noprint doc.txt 'T "LPT1" Enter'
}

test_stop_and_continue_give_the_terminal_back() {
  # An interactive shell with job control around the viewer.
  tm new-session -d -s stop -x 80 -y 25 \
    "env -i PATH=/usr/bin:/bin HOME=$work TERM=tmux-256color LANG=C.UTF-8 PS1='prompt\$ ' bash --norc -i" ||
    return 1
  wait_for stop 'prompt$' || return 1
  keys stop "cd $work && $(printf '%q' "$TILDOC") view doc.txt" Enter
  wait_for stop "Row=0001" || return 1
  local pid
  pid=$(viewer_pid stop) || return 1
  kill -TSTP "$pid"
  wait_for stop "Stopped" || return 1
  [ "$(pane_modes stop)" = "0 1 0 0" ] || fail "modes while stopped: $(pane_modes stop)" || return 1
  keys stop "fg" Enter
  wait_for stop "Row=0001" || return 1
  [ "$(pane_modes stop)" = "1 1 1 1" ] || fail "modes after fg: $(pane_modes stop)" || return 1
  keys stop Down
  same_as_run stop doc.txt "Down"
}

test_ascii_glyphs_where_the_locale_is_not_utf8() {
  start ascii LANG=C LC_ALL=C -- doc.txt
  wait_for ascii "Row=0001" || return 1
  # The arrows of the key help, as ASCII.
  screen ascii | grep -qF "Keys=^,v,>,<,PgUp" || fail "footer: $(screen ascii | tail -1)" || return 1
  [ "$(screen ascii | LC_ALL=C grep -c '[^ -~]')" = 0 ] || fail "bytes beyond ASCII on the screen"
}

test_watch_reloads_on_save_and_keeps_the_place() {
  local path=$work/watched.txt
  for i in $(seq 1 60); do printf 'Watched line %d\n' "$i"; done >"$path"
  start watch -- watched.txt --watch
  wait_for watch "Row=0001" || return 1
  keys watch PgDn
  wait_for watch "Row=0024" || return 1
  # An editor's save: a new file renamed over the old one.
  sed 's/^Watched line 30$/Watched line 30, saved again/' "$path" >"$path.new" && mv "$path.new" "$path"
  wait_for watch "saved again" || return 1
  same_as_run watch watched.txt "PgDn" || return 1
  # A save that does not build: its error on the footer, the last good
  # document still shown and still moving.
  printf 'a bad \377 byte\n' >>"$path"
  wait_for watch "watched.txt: line 61, column 7: byte FFh is not valid UTF-8" || return 1
  keys watch Down
  wait_for watch "Watched line 47" || return 1
  screen watch | tail -1 | grep -qF "byte FFh is not valid UTF-8" ||
    fail "the error left the footer: $(screen watch | tail -1)" || return 1
  # Written in place and good again: the error goes, the place stays.
  sed '$d' "$path" >"$path.new" && cat "$path.new" >"$path" && rm "$path.new"
  wait_gone watch "not valid UTF-8" || return 1
  same_as_run watch watched.txt "PgDn Down" || return 1
  # A shorter document: the view goes to its last page.
  for i in $(seq 1 30); do printf 'Watched line %d\n' "$i"; done >"$path"
  wait_for watch "Row=0008" || return 1
  same_as_run watch watched.txt "End"
}

# More tests, each file on its own area.
for more in "$here"/*_tests.sh; do
  [ -e "$more" ] && source "$more"
done

# --- runner ----------------------------------------------------------------

make_document
tests=("$@")
if [ ${#tests[@]} -eq 0 ]; then
  mapfile -t tests < <(declare -F | awk '{print $3}' | grep '^test_')
fi
passed=0
failed=0
for test in "${tests[@]}"; do
  failure=""
  socket=$work/tmux-$((passed + failed)).sock
  if "$test"; then
    echo "PASS $test"
    passed=$((passed + 1))
  else
    echo "FAIL $test: ${failure:-failed}"
    failed=$((failed + 1))
  fi
  tm kill-server 2>/dev/null
  rm -f "$work"/*.exit
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
