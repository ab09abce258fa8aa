// The emulated PC's real driver: the BIOS clock from a monotonic clock, keys
// from the terminal. The program polls as a PC program does; here a poll
// never spins a core: a program that waits sleeps on the terminal's input
// until the next clock tick or a key, whichever comes first.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/pc/pc.h"
#include "terminal/clock.h"
#include "terminal/key_decoder.h"
#include "terminal/screen.h"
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
};

class RealDriver : public pc::Driver {
 public:
  // Keys typed ahead beyond the 15 of the BIOS buffer wait here, as they
  // would in a keyboard's own buffer; past this many they are lost.
  static constexpr size_t typed_ahead_limit = 256;

  RealDriver(Screen& screen, SignalWatch& signals, KeyDecoder& decoder, DriverOptions options = {});

  // Ticks since local midnight, as the BIOS counts them.
  uint32_t Ticks() override;
  void Poll(pc::Pc& pc) override;
  void Spin(pc::Pc& pc) override;
  void WaitForKey(pc::Pc& pc) override;

  // A key for the front end's own questions, read while the program waits;
  // throws TerminalSignal as the program's waits do.
  Key ReadKey(pc::Pc& pc);
  // Puts a key in front of those typed ahead, for the program to read next.
  void PushFront(Key key) { typed_ahead_.push_front(key); }
  // Drawn again over the screen whenever a resize or a continue redraws it,
  // for a question that waits in ReadKey; empty for none.
  void set_overlay(std::function<void()> overlay) { overlay_ = std::move(overlay); }
  // Forgets the keys typed ahead that the BIOS buffer had no room for yet.
  void DiscardTypedAhead();
  // Waits for a child program while watching for ending signals, which are
  // passed on to it; returns its wait status.
  int WaitForChild(int pid);

 private:
  // Waits up to the timeout (negative: no limit) for input or a signal, and
  // decodes what came. Throws TerminalSignal for an ending signal.
  void Wait(pc::Pc& pc, int64_t timeout_microseconds);
  void ReadInput();
  void HandleSignals(pc::Pc& pc);
  void Deliver(pc::Pc& pc);
  void TakeKeys(std::vector<Key>& keys);
  uint64_t Now() const { return clock_.Now(); }

  Screen& screen_;
  SignalWatch& signals_;
  KeyDecoder& decoder_;
  DriverOptions options_;
  TickClock clock_;
  std::deque<Key> typed_ahead_;
  std::function<void()> overlay_;
  uint64_t escape_deadline_ = 0;  // when a held Esc is taken alone; 0: none held
  uint64_t last_draw_ = 0;
  uint64_t last_idle_ = 0;  // when the program last waited
};

}  // namespace tildoc::terminal
