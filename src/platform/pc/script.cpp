#include "platform/pc/script.h"

#include <algorithm>
#include <charconv>

#include "platform/pc/pc_keyboard.h"

namespace tildoc::pc {

namespace {

bool ParseNumber(std::string_view text, int base, uint32_t& value) {
  if (text.empty()) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::vector<ScriptedKey> ParseKeyScript(const std::string& script) {
  std::vector<ScriptedKey> keys;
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
      moment += ticks;
      continue;
    }
    if (token.starts_with("key:")) {
      uint32_t ascii = 0;
      uint32_t scan = 0;
      std::string_view rest = std::string_view(token).substr(4);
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

void ScriptDriver::Deliver(Pc& pc) {
  while (next_ < keys_.size() && keys_[next_].moment <= ticks_ && pc.PushKey(keys_[next_].key)) {
    ++next_;
    last_delivery_ = ticks_;
  }
  if (next_ == keys_.size() && ticks_ - last_delivery_ > idle_limit) throw ScriptEnded();
}

void ScriptDriver::Advance(Pc& pc) {
  ++ticks_;
  fraction_ = 0;
  Deliver(pc);
}

void ScriptDriver::Poll(Pc& pc) {
  if (++fraction_ >= polls_per_tick) {
    Advance(pc);
  } else {
    Deliver(pc);
  }
}

void ScriptDriver::Spin(Pc& pc) { Advance(pc); }

void ScriptDriver::WaitForKey(Pc& pc) {
  if (next_ >= keys_.size()) throw ScriptEnded();
  ticks_ = std::max(ticks_, keys_[next_].moment);
  fraction_ = 0;
  Deliver(pc);
  // A full buffer cannot happen here: the program is waiting because it is empty.
}

}  // namespace tildoc::pc
