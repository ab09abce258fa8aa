// The virtual clock and a key script, for tests and headless runs.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "pc/pc.h"

namespace tildoc::pc {

class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ScriptedKey {
  Key key;
  uint32_t moment;  // the tick at which it is pressed
};

// The waits of a key script add up to at most this many ticks.
inline constexpr uint32_t max_script_ticks = 0x7FFFFFFF;

// Tokens separated by spaces: key names, a double-quoted string typed
// character by character, wait:N (the next key N ticks later) and key:AA:SS.
std::vector<ScriptedKey> ParseKeyScript(const std::string& script);

// When a script's keys are pressed. A key with no wait before it is typed
// with the one before it. A key after wait:N is pressed N ticks after the
// program, having read every key before it, first looks for a key (a key
// status poll, or a wait with the buffer empty): the time the program takes
// to act on a key, drawing a page for instance, never eats into the wait, so
// a key meant for a ~/W that a jump draws comes after the ~/W has dropped the
// keys typed ahead.
class KeySchedule {
 public:
  explicit KeySchedule(std::vector<ScriptedKey> keys) : keys_(std::move(keys)) {}

  bool done() const { return next_ >= keys_.size(); }
  // The program looks for a key at tick now; the keys pressed so far are
  // all read once the BIOS buffer is empty.
  void Looked(uint32_t now, const Pc& pc);
  // When the next key is pressed, once that is known.
  std::optional<uint32_t> Due(uint32_t now);
  // Presses the keys due by now as far as the BIOS buffer has room; returns
  // whether it pressed any.
  bool Press(Pc& pc, uint32_t now);

 private:
  uint32_t WaitBefore(size_t index) const {
    return keys_[index].moment - (index == 0 ? 0 : keys_[index - 1].moment);
  }

  std::vector<ScriptedKey> keys_;
  size_t next_ = 0;
  std::optional<uint32_t> due_;  // of keys_[next_]
};

// The host of tests and `tildoc run`: a virtual clock and a key script,
// deterministic, the same for the host core and the DOS program. Time passes
// only where the program looks at the keyboard or the clock, which both
// builds do at the same points of the same work: a sixty-fourth of a tick
// for each poll, and the rest of the tick for a poll of the same kind as the
// one before with no key read or wait between (the program waits for the
// clock or a key; a document that loops looks at the keyboard once a
// drawing). Drawing and other work take no time. A wait for a key with the
// buffer empty moves the clock on to the next key's moment. Keys are given at
// their moment (KeySchedule) as far as the BIOS buffer has room.
//
// The run ends (ScriptEnded) when the program waits for a key after the
// script's last one, once the script is done and the program has not read a
// key for idle_limit ticks (1000 unless given), or when it has made
// most_work_unseen service calls without a poll, a wait or a key read.
class ScriptHost : public PcHost {
 public:
  static constexpr uint32_t default_idle_limit = 1000;
  static constexpr uint32_t units_per_tick = 0x10000;
  static constexpr uint32_t poll_units = units_per_tick / 64;
  // Far more than the drawings of any document between two looks at the
  // keyboard, a looping one's included.
  static constexpr uint32_t most_work_unseen = 1 << 20;

  explicit ScriptHost(std::vector<ScriptedKey> keys, uint32_t idle_limit = default_idle_limit)
      : keys_(std::move(keys)), idle_limit_(idle_limit) {}

  // Runs a DOS EXEC; unset, nothing runs and the call fails.
  std::function<bool(Pc&, ExecRequest&)> execute;
  // Takes each write to a printer device and says whether it took it; unset,
  // there is no printer.
  std::function<bool(const std::string& device, const std::vector<uint8_t>& data)> printer;

  uint32_t Ticks() override { return ticks_; }
  // Whether the script has keys still to give.
  bool KeysLeft() const { return !keys_.done(); }
  void Worked(Pc& pc) override;
  void Polled(Pc& pc, Poll what) override;
  void WaitsForKey(Pc& pc) override;
  void KeyRead(Pc& pc, Key key) override;
  bool Execute(Pc& pc, ExecRequest& request) override;
  bool HasPrinter(const std::string& device) override;
  bool Print(const std::string& device, std::span<const uint8_t> data) override;

 private:
  void Pass(Pc& pc, uint32_t units);
  void Deliver(Pc& pc);

  KeySchedule keys_;
  uint32_t idle_limit_;
  uint32_t ticks_ = 0;
  uint32_t units_ = 0;             // of the current tick
  std::optional<Poll> last_poll_;  // the poll just before, with no key read or wait since
  uint32_t last_read_ = 0;         // when the program last read or was given a key
  uint32_t work_since_look_ = 0;   // service calls since the last poll, wait or key read
};

}  // namespace tildoc::pc
