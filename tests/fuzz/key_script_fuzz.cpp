// The key-script parser on any text. What it accepts, written back as
// key:AA:SS and wait:N tokens, must parse to the same keys at the same moments.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"
#include "pc/script.h"

using namespace tildoc;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string script(reinterpret_cast<const char*>(data), size);
  std::vector<pc::ScriptedKey> keys;
  try {
    keys = pc::ParseKeyScript(script);
  } catch (const pc::ScriptError&) {
    return 0;
  }
  std::string written;
  uint32_t moment = 0;
  for (const pc::ScriptedKey& key : keys) {
    if (key.moment < moment) {
      fuzz::Fail("a key is pressed before the one ahead of it: tick " + std::to_string(key.moment) +
                 " after tick " + std::to_string(moment));
    }
    // One wait may span at most a day's ticks.
    for (uint32_t gap = key.moment - moment; gap > 0;) {
      uint32_t ticks = gap < 0x1800B0 ? gap : 0x1800B0;
      written += "wait:" + std::to_string(ticks) + " ";
      gap -= ticks;
    }
    moment = key.moment;
    char token[16];
    std::snprintf(token, sizeof token, "key:%02X:%02X ", key.key.ascii, key.key.scan);
    written += token;
  }
  std::vector<pc::ScriptedKey> again;
  try {
    again = pc::ParseKeyScript(written);
  } catch (const pc::ScriptError& error) {
    fuzz::Fail("the parser refuses the script written back: " + std::string(error.what()));
  }
  bool same = again.size() == keys.size();
  for (size_t i = 0; same && i < keys.size(); ++i) {
    same = again[i].key.ascii == keys[i].key.ascii && again[i].key.scan == keys[i].key.scan &&
           again[i].moment == keys[i].moment;
  }
  if (!same) fuzz::Fail("the script written back parses to other keys: " + written);
  return 0;
}
