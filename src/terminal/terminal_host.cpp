#include "terminal/terminal_host.h"

#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>

#include "core/image/keys.h"

namespace tildoc::terminal {
namespace {

bool IsInterrupt(Key key) { return key.ascii == 0x03 && key.scan == scan::c; }

// The shell's suspend character (Ctrl-Z unless stty says otherwise), which
// the viewer's modes take as a key: the reader means a stop, as in a pager.
bool IsSuspend(Key key, const termios& shell_modes) {
  if ((shell_modes.c_lflag & ISIG) == 0) return false;
  const cc_t suspend = shell_modes.c_cc[VSUSP];
  return suspend != _POSIX_VDISABLE && suspend < 0x20 && key.ascii == suspend;
}

}  // namespace

TerminalHost::TerminalHost(Display& screen, SignalWatch& signals, KeyDecoder& decoder,
                           DriverOptions options)
    : screen_(screen), signals_(signals), decoder_(decoder), options_(options) {
  last_look_ = last_idle_ = last_draw_ = Now();
}

uint32_t TerminalHost::Ticks() { return clock_.Ticks(); }

void TerminalHost::Look(pc::Pc& pc) {
  // Reading the clock costs more than most services do; a few services
  // together take far less than the interval.
  constexpr int calls_per_clock_reading = 16;
  if (++looks_unclocked_ < calls_per_clock_reading) return;
  looks_unclocked_ = 0;
  const uint64_t now = Now();
  if (now - last_look_ < static_cast<uint64_t>(options_.look_interval_us)) return;
  last_look_ = now;
  Wait(pc, 0);
  Deliver(pc);
  // A program that goes on working without ever waiting (a document whose
  // commands redraw it again and again) is still shown, now and then.
  const uint64_t busy = static_cast<uint64_t>(options_.busy_redraw_ms) * 1000;
  if (now - last_idle_ >= busy && now - last_draw_ >= busy) {
    screen_.Draw(pc);
    last_draw_ = now;
  }
}

void TerminalHost::Worked(pc::Pc& pc) {
  last_poll_.reset();
  Look(pc);
}

void TerminalHost::Polled(pc::Pc& pc, pc::Poll what) {
  const bool again = last_poll_ == what;
  last_poll_ = what;
  if (!again) {
    Look(pc);
    return;
  }
  // The program waits for the next tick or a key: sleep until one comes.
  // One that looks only at the keyboard (a paused auto-scroll) cannot see
  // the clock move, so nothing but a key, a signal or a resize wakes it.
  Idle(pc);
  // With a key in the buffer it would not wait: the next tick, as for the clock.
  const bool only_a_key = what == pc::Poll::Keyboard && pc.buffered_keys() == 0;
  Wait(pc, only_a_key ? -1 : static_cast<int64_t>(MicrosecondsToNextTick(Now())));
  Deliver(pc);
  last_look_ = last_idle_ = last_draw_ = Now();
}

void TerminalHost::WaitsForKey(pc::Pc& pc) {
  last_poll_.reset();
  for (;;) {
    Deliver(pc);
    if (pc.buffered_keys() > 0) break;
    Wait(pc, -1);
  }
  last_look_ = last_idle_ = last_draw_ = Now();
}

void TerminalHost::KeyRead(pc::Pc&, pc::Key) { last_poll_.reset(); }

void TerminalHost::Idle(pc::Pc& pc) {
  if (pc.bells() != bells_) {
    bells_ = pc.bells();
    screen_.Beep();
  }
  screen_.Draw(pc);
}

std::optional<Key> TerminalHost::ReadKey(pc::Pc& pc, std::optional<uint64_t> deadline) {
  while (typed_ahead_.empty()) {
    if (!deadline) {
      Wait(pc, -1);
      continue;
    }
    const uint64_t now = Now();
    if (now >= *deadline) return std::nullopt;
    Wait(pc, static_cast<int64_t>(*deadline - now));
  }
  const Key key = typed_ahead_.front();
  typed_ahead_.pop_front();
  return key;
}

void TerminalHost::Wait(pc::Pc& pc, int64_t timeout_microseconds) {
  if (escape_deadline_ != 0) {
    const uint64_t now = Now();
    const int64_t until_deadline =
        now >= escape_deadline_ ? 0 : static_cast<int64_t>(escape_deadline_ - now);
    if (timeout_microseconds < 0 || until_deadline < timeout_microseconds)
      timeout_microseconds = until_deadline;
  }
  pollfd watched[3] = {
      {STDIN_FILENO, POLLIN, 0}, {signals_.wake_fd(), POLLIN, 0}, {watch_fd_, POLLIN, 0}};
  const nfds_t count = watch_fd_ >= 0 ? 3 : 2;
  timespec timeout{};
  if (timeout_microseconds >= 0) {
    timeout.tv_sec = static_cast<time_t>(timeout_microseconds / 1'000'000);
    timeout.tv_nsec = static_cast<long>(timeout_microseconds % 1'000'000) * 1000;
  }
  const int ready = ppoll(watched, count, timeout_microseconds >= 0 ? &timeout : nullptr, nullptr);
  if (ready < 0 && errno != EINTR) throw std::runtime_error("cannot wait for the terminal");
  if (ready > 0 && (watched[1].revents & POLLIN) != 0) signals_.Drain();
  HandleSignals(pc);
  if (ready > 0 && (watched[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
    ReadInput();
    HandleSignals(pc);  // a suspend character among the keys
  }
  if (escape_deadline_ != 0 && Now() >= escape_deadline_) {
    std::vector<Key> keys;
    decoder_.Flush(keys);
    escape_deadline_ = 0;
    TakeKeys(keys);
  }
  if (watch_) watch_(pc, ready > 0 && count == 3 && (watched[2].revents & POLLIN) != 0);
}

void TerminalHost::ReadInput() {
  char bytes[4096];
  const ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
  // The terminal went away: as good as a hang-up.
  if (count <= 0) throw TerminalSignal(SIGHUP);
  std::vector<Key> keys;
  decoder_.Feed(std::string_view(bytes, static_cast<size_t>(count)), keys);
  escape_deadline_ =
      decoder_.holding() ? Now() + static_cast<uint64_t>(options_.escape_delay_ms) * 1000 : 0;
  TakeKeys(keys);
}

void TerminalHost::TakeKeys(std::vector<Key>& keys) {
  for (const Key& key : keys) {
    // Ctrl-C leaves the viewer, as it leaves any terminal program.
    if (IsInterrupt(key)) throw TerminalSignal(SIGINT);
    if (IsSuspend(key, screen_.shell_modes())) {
      signals_.RequestStop();
      continue;
    }
    if (typed_ahead_.size() >= typed_ahead_limit) {
      screen_.Beep();
      continue;
    }
    typed_ahead_.push_back(key);
  }
}

void TerminalHost::HandleSignals(pc::Pc& pc) {
  if (const int ending = signals_.ending_signal(); ending != 0) throw TerminalSignal(ending);
  bool redraw = signals_.TakeResize();
  if (signals_.TakeStop() && !screen_.suspended()) {
    // Give the shell its terminal back while we are stopped.
    screen_.Suspend();
    signals_.StopHere();
    screen_.Resume();
    redraw = true;
  }
  // Whoever had the terminal while we were stopped may have drawn on it.
  if (signals_.TakeContinue()) redraw = true;
  if (redraw && !screen_.suspended()) {
    screen_.Resize();
    screen_.Draw(pc, true);
    if (overlay_) overlay_();
  }
}

void TerminalHost::Deliver(pc::Pc& pc) {
  while (!typed_ahead_.empty()) {
    // A translation depends on what the program does with the key before,
    // so translated keys go one at a time.
    if (options_.translate_key && pc.buffered_keys() > 0) break;
    const Key key = typed_ahead_.front();
    if (!pc.PushKey(options_.translate_key ? options_.translate_key(pc, key) : key)) break;
    typed_ahead_.pop_front();
  }
}

void TerminalHost::DiscardTypedAhead(pc::Pc& pc) {
  // What the terminal holds unread is typed ahead too.
  Wait(pc, 0);
  std::vector<Key> held;
  decoder_.Flush(held);
  escape_deadline_ = 0;
  typed_ahead_.clear();
}

int TerminalHost::WaitForChild(int pid) {
  // A child that outlives the signal passed on to it by this long is killed:
  // the viewer ends promptly whatever the command does.
  constexpr uint64_t grace = 50'000;
  uint64_t kill_at = 0;
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, kill_at == 0 ? 0 : WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return -1;
    signals_.Drain();
    if (const int ending = signals_.ending_signal(); ending != 0 && kill_at == 0) {
      kill(pid, ending == SIGHUP ? SIGHUP : SIGTERM);
      kill_at = Now() + grace;
    }
    if (kill_at != 0) {
      if (Now() >= kill_at) {
        kill(pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        break;
      }
      const timespec pause{0, 2'000'000};
      nanosleep(&pause, nullptr);
    }
  }
  if (const int ending = signals_.ending_signal(); ending != 0) throw TerminalSignal(ending);
  return status;
}

}  // namespace tildoc::terminal
