/*
 * Parses a key script into keys stamped with moments, and plays them to the program on a virtual
 * clock. The clock moves when the program polls or waits for a key, not when it works. A keyboard
 * poll or a wait can start the countdown to the next key; Deliver then presses what is due and
 * ends the run when the program has been idle too long.
 */
#include "pc/script.h"

#include <algorithm>
#include <charconv>

#include "pc/pc_keyboard.h"

namespace tildoc::pc {

namespace {

// The whole text must be a number: "12x", a sign, a "0x" prefix or a value beyond 32 bits fails.
bool ParseNumber(std::string_view text, int base, uint32_t& value) {
  if (text.empty()) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::vector<ScriptedKey> ParseKeyScript(const std::string& script) {
  std::vector<ScriptedKey> keys;
  // The sum of the waits so far, stamped on each key: "Up wait:18 Down wait:5 Esc" gives 0, 18 and
  // 23.
  uint32_t moment = 0;
  size_t i = 0;
  while (i < script.size()) {
    if (script[i] == ' ' || script[i] == '\t' || script[i] == '\n' || script[i] == '\r') {
      ++i;
      continue;
    }
    if (script[i] == '"') {
      size_t close = i + 1;
      std::string text;
      while (close < script.size() && script[close] != '"') {
        // A backslash makes the next character literal, so a string can hold a quote or a
        // backslash; \n is just the letter n.
        if (script[close] == '\\' && close + 1 < script.size()) ++close;
        text.push_back(script[close++]);
      }
      if (close >= script.size()) {
        throw ScriptError("unterminated string in key script: " + script.substr(i));
      }
      for (char c : text) {
        auto key = keyboard::CharacterKey(static_cast<uint8_t>(c));
        if (!key)
          throw ScriptError(std::string("no key types the character '") + c + "' in " +
                            script.substr(i, close + 1 - i));
        keys.push_back({*key, moment});
      }
      i = close + 1;
      continue;
    }
    size_t end = script.find_first_of(" \t\r\n", i);
    if (end == std::string::npos) end = script.size();
    std::string token = script.substr(i, end - i);
    i = end;
    if (token.starts_with("wait:")) {
      uint32_t ticks = 0;
      if (!ParseNumber(std::string_view(token).substr(5), 10, ticks) || ticks > 0x1800B0) {
        throw ScriptError("bad wait in key script: " + token);
      }
      // Leaves the clock room to run on after the last key without wrapping.
      if (moment + uint64_t{ticks} > max_script_ticks) {
        throw ScriptError("key script waits more than " + std::to_string(max_script_ticks) +
                          " ticks in all: " + token);
      }
      moment += ticks;
      continue;
    }
    if (token.starts_with("key:")) {
      uint32_t ascii = 0;
      uint32_t scan = 0;
      std::string_view rest = std::string_view(token).substr(4);
      // Splits at the first colon; a second one makes the scan part fail to parse. "key:1B:01"
      // gives ASCII 1Bh and scan code 01h.
      size_t colon = rest.find(':');
      if (colon == std::string_view::npos || !ParseNumber(rest.substr(0, colon), 16, ascii) ||
          !ParseNumber(rest.substr(colon + 1), 16, scan) || ascii > 0xFF || scan > 0xFF) {
        throw ScriptError("bad key in key script: " + token + " (use key:AA:SS in hex)");
      }
      keys.push_back({{static_cast<uint8_t>(ascii), static_cast<uint8_t>(scan)}, moment});
      continue;
    }
    auto key = keyboard::KeyByName(token);
    if (!key) throw ScriptError("unknown key in key script: " + token);
    keys.push_back({*key, moment});
  }
  return keys;
}

// The wait runs from the first look at an empty buffer. With a wait of 18, a look at tick 100 sets
// 118, and a look at 105 leaves it there.
void KeySchedule::Looked(uint32_t now, const Pc& pc) {
  if (!due_ && !done() && pc.buffered_keys() == 0) due_ = now + WaitBefore(next_);
}

// A key with no wait is due without a look, so keys typed together go in together.
std::optional<uint32_t> KeySchedule::Due(uint32_t now) {
  if (!due_ && !done() && WaitBefore(next_) == 0) due_ = now;
  return due_;
}

bool KeySchedule::Press(Pc& pc, uint32_t now) {
  bool pressed = false;
  for (std::optional<uint32_t> due; (due = Due(now)) && *due <= now;) {
    // A full buffer leaves next_ and due_ as they are, so the same key is tried again at the next
    // delivery.
    if (!pc.PushKey(keys_[next_].key)) break;
    ++next_;
    due_.reset();
    pressed = true;
  }
  return pressed;
}

void ScriptHost::Deliver(Pc& pc) {
  if (keys_.Press(pc, ticks_)) last_read_ = ticks_;
  // Keys the buffer has no room for wait, but not for ever: a program that
  // reads none ends too.
  const std::optional<uint32_t> due = keys_.done() ? std::nullopt : keys_.Due(ticks_);
  // A key due later puts this point in the future, so a long scripted wait does not count as
  // idling. The first comparison below also keeps the unsigned subtraction from wrapping.
  const uint32_t since = due ? std::max(last_read_, *due) : last_read_;
  if (ticks_ > since && ticks_ - since > idle_limit_) throw ScriptEnded();
}

// Whole ticks are carried over and the remainder stays in units_, which is therefore below
// units_per_tick afterwards.
void ScriptHost::Pass(Pc& pc, uint32_t units) {
  units_ += units;
  if (units_ >= units_per_tick) {
    ticks_ += units_ / units_per_tick;
    units_ %= units_per_tick;
  }
  Deliver(pc);
}

// Work passes no time: how many calls a build makes to draw the same thing
// is its own affair, and must not move a step or a key. A program that only
// works, never looking at the keyboard or the clock, would never see a key.
void ScriptHost::Worked(Pc&) {
  if (++work_since_look_ > most_work_unseen) throw ScriptEnded();
}

void ScriptHost::Polled(Pc& pc, Poll what) {
  work_since_look_ = 0;
  const bool again = last_poll_ == what;
  last_poll_ = what;
  if (what == Poll::Keyboard) keys_.Looked(ticks_, pc);
  // A second poll of the same kind in a row uses up exactly the rest of the tick, so a polling
  // loop moves on a tick per call. Other polls cost poll_units.
  Pass(pc, again ? units_per_tick - units_ : poll_units);
}

void ScriptHost::WaitsForKey(Pc& pc) {
  work_since_look_ = 0;
  if (keys_.done()) throw ScriptEnded();
  keys_.Looked(ticks_, pc);
  // Jumps straight to the due tick instead of counting up to it; Deliver then finds the key due.
  if (const std::optional<uint32_t> due = keys_.Due(ticks_); due && *due > ticks_) {
    ticks_ = *due;
    units_ = 0;
  }
  last_poll_.reset();
  Deliver(pc);
}

// Forgetting the last poll makes the next one cost poll_units again, and the idle count restarts
// here.
void ScriptHost::KeyRead(Pc&, Key) {
  work_since_look_ = 0;
  last_poll_.reset();
  last_read_ = ticks_;
}

bool ScriptHost::Execute(Pc& pc, ExecRequest& request) {
  return execute ? execute(pc, request) : false;
}

bool ScriptHost::HasPrinter(const std::string&) { return static_cast<bool>(printer); }

bool ScriptHost::Print(const std::string& device, std::span<const uint8_t> data) {
  // The callback gets its own copy of the bytes; without a callback the write reports failure.
  return printer ? printer(device, std::vector<uint8_t>(data.begin(), data.end())) : false;
}

}  // namespace tildoc::pc
