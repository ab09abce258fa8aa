// The emulated PC's host in a terminal: the BIOS clock from a monotonic
// clock, keys from the terminal, the screen drawn on it. Whatever the program
// does, the terminal's input, a change of its size and signals are looked at
// every few milliseconds of its work and at each of its polls; a program that
// polls the same thing twice in a row (it waits for the clock or a key) and a
// program that waits for a key sleep on the terminal's input instead of
// spinning a core, until the next tick, a key or a signal.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pc/pc.h"
#include "terminal/clock.h"
#include "terminal/display.h"
#include "terminal/key_decoder.h"
#include "terminal/signals.h"

namespace tildoc::terminal {

struct DriverOptions {
  // How long a lone Esc waits for the rest of a sequence.
  int escape_delay_ms = 50;
  // Drawing while the program is busy without waiting: at most this often.
  int busy_redraw_ms = 50;
  // Changes each key as it goes to the program, which then gets one key at
  // a time; unset, keys go as typed.
  std::function<Key(const pc::Pc&, Key)> translate_key;
  // How often input and signals are looked at while the program works.
  int look_interval_us = 5000;
};

// Ending signals and the terminal's going away reach the caller of the PC as
// TerminalSignal, out of any upcall but Idle; Ctrl-C typed is SIGINT.
class TerminalHost : public pc::PcHost {
 public:
  // Keys typed ahead beyond the 15 of the BIOS buffer wait here, as they
  // would in a keyboard's own buffer; past this many they are lost.
  static constexpr size_t typed_ahead_limit = 256;

  TerminalHost(Display& screen, SignalWatch& signals, KeyDecoder& decoder,
               DriverOptions options = {});

  // Ticks since local midnight, as the BIOS counts them.
  uint32_t Ticks() override;
  void Worked(pc::Pc& pc) override;
  void Polled(pc::Pc& pc, pc::Poll what) override;
  void WaitsForKey(pc::Pc& pc) override;
  void KeyRead(pc::Pc& pc, pc::Key key) override;
  // Draws the screen, with a beep for each new bell.
  void Idle(pc::Pc& pc) override;

  // A key for the front end's own questions, read while the program waits;
  // with a deadline, none once it has passed. Throws TerminalSignal as the
  // program's waits do.
  std::optional<Key> ReadKey(pc::Pc& pc, std::optional<uint64_t> deadline = std::nullopt);
  // Microseconds on the host's clock, for deadlines.
  uint64_t Now() const { return clock_.Now(); }
  // Puts a key in front of those typed ahead, for the program to read next.
  void PushFront(Key key) { typed_ahead_.push_front(key); }
  // Drawn again over the screen whenever a resize or a continue redraws it,
  // for a question that waits in ReadKey; empty for none.
  void set_overlay(std::function<void()> overlay) { overlay_ = std::move(overlay); }
  // Forgets the keys typed ahead: those the BIOS buffer had no room for yet,
  // and those that have come from the terminal but are not yet decoded.
  void DiscardTypedAhead(pc::Pc& pc);
  // Waits for a child program while watching for ending signals, which are
  // passed on to it; returns its wait status.
  int WaitForChild(int pid);
  // A file descriptor to wait on with the terminal (-1: none): at every
  // wait, watch(pc, readable) is called, and may throw to end the run.
  void set_watch(int fd, std::function<void(pc::Pc&, bool readable)> watch) {
    watch_fd_ = fd;
    watch_ = std::move(watch);
  }

 private:
  // Waits up to the timeout (negative: no limit) for input or a signal, and
  // decodes what came. Throws TerminalSignal for an ending signal.
  void Wait(pc::Pc& pc, int64_t timeout_microseconds);
  // Looks at input and signals without waiting, when it is time to.
  void Look(pc::Pc& pc);
  void ReadInput();
  void HandleSignals(pc::Pc& pc);
  void Deliver(pc::Pc& pc);
  void TakeKeys(std::vector<Key>& keys);

  Display& screen_;
  SignalWatch& signals_;
  KeyDecoder& decoder_;
  DriverOptions options_;
  TickClock clock_;
  std::deque<Key> typed_ahead_;
  std::function<void()> overlay_;
  int watch_fd_ = -1;
  std::function<void(pc::Pc&, bool)> watch_;
  uint64_t escape_deadline_ = 0;  // when a held Esc is taken alone; 0: none held
  uint64_t last_look_ = 0;
  int looks_unclocked_ = 0;  // calls of Look since it last read the clock
  uint64_t last_draw_ = 0;
  uint64_t last_idle_ = 0;             // when the program last waited
  std::optional<pc::Poll> last_poll_;  // the poll just before, with nothing since
  int bells_ = 0;
};

}  // namespace tildoc::terminal
