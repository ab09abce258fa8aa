// The virtual clock and a key script, for tests and headless runs.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/pc/pc.h"

namespace tildoc::pc {

class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ScriptedKey {
  Key key;
  uint32_t moment;  // the tick at which it is pressed
};

// Tokens separated by spaces: key names, a double-quoted string typed
// character by character, wait:N (the next key N ticks later) and key:AA:SS.
std::vector<ScriptedKey> ParseKeyScript(const std::string& script);

// Time passes only while the program polls: a repeated poll of the clock or
// the keyboard means the program is waiting, so a whole tick passes; a single
// poll between other work lets a sixty-fourth of a tick pass, so that even a
// program that redraws in a loop reaches the script's next key. A read with
// an empty buffer lets the clock run on to the next key.
class ScriptDriver : public Driver {
 public:
  // How long a program may go on polling after the last key before the run ends.
  static constexpr uint32_t idle_limit = 1000;
  static constexpr uint32_t polls_per_tick = 64;

  explicit ScriptDriver(std::vector<ScriptedKey> keys) : keys_(std::move(keys)) {}

  uint32_t Ticks() override { return ticks_; }
  void Poll(Pc& pc) override;
  void Spin(Pc& pc) override;
  void WaitForKey(Pc& pc) override;

 private:
  void Deliver(Pc& pc);
  void Advance(Pc& pc);

  std::vector<ScriptedKey> keys_;
  size_t next_ = 0;
  uint32_t ticks_ = 0;
  uint32_t fraction_ = 0;
  uint32_t last_delivery_ = 0;
};

}  // namespace tildoc::pc
