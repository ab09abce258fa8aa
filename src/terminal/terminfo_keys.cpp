/*
 * Walks a fixed table that pairs terminfo capability names with the PC's special keys, and
 * registers each sequence the current entry defines with the decoder. The sequences are read once,
 * during the call, so the entry must be set up beforehand, and a later switch to another entry
 * does not change what the decoder was taught.
 */
#include "terminal/terminfo_keys.h"

#include <optional>
#include <string>

#include "pc/pc_keyboard.h"
#include "terminal/terminfo.h"

namespace tildoc::terminal {

void AddTerminfoKeys(KeyDecoder& decoder) {
  using keyboard::Special;
  // One capability and the key it stands for; shift marks the shifted form, as with kcbt, the
  // back-tab, which becomes Shift+Tab.
  struct Entry {
    const char* capability;
    Special key;
    bool shift;
  };
  // Unshifted function keys keep their number and shifted ones are 12 higher: kf15 is 15 - 12 = 3,
  // Shift+F3.
  static constexpr Entry entries[] = {
      {"kcuu1", Special::Up, false},
      {"kcud1", Special::Down, false},
      {"kcub1", Special::Left, false},
      {"kcuf1", Special::Right, false},
      {"khome", Special::Home, false},
      {"kend", Special::End, false},
      {"kpp", Special::PgUp, false},
      {"knp", Special::PgDn, false},
      {"kich1", Special::Ins, false},
      {"kdch1", Special::Del, false},
      {"kcbt", Special::Tab, true},
      {"kent", Special::Enter, false},
      {"kLFT", Special::Left, true},
      {"kRIT", Special::Right, true},
      {"kHOM", Special::Home, true},
      {"kEND", Special::End, true},
      {"kf1", Special::F1, false},
      {"kf2", Special::F2, false},
      {"kf3", Special::F3, false},
      {"kf4", Special::F4, false},
      {"kf5", Special::F5, false},
      {"kf6", Special::F6, false},
      {"kf7", Special::F7, false},
      {"kf8", Special::F8, false},
      {"kf9", Special::F9, false},
      {"kf10", Special::F10, false},
      {"kf11", Special::F11, false},
      {"kf12", Special::F12, false},
      // terminfo numbers the shifted function keys on from 13.
      {"kf13", Special::F1, true},
      {"kf14", Special::F2, true},
      {"kf15", Special::F3, true},
      {"kf16", Special::F4, true},
      {"kf17", Special::F5, true},
      {"kf18", Special::F6, true},
      {"kf19", Special::F7, true},
      {"kf20", Special::F8, true},
      {"kf21", Special::F9, true},
      {"kf22", Special::F10, true},
  };
  for (const Entry& entry : entries) {
    const std::string sequence = terminfo::String(entry.capability);
    // A capability the terminal lacks comes back empty, and there is no sequence to teach.
    if (sequence.empty()) continue;
    // A key and shift state for which SpecialKey gives no value is passed over, and the rest of
    // the table is still taught.
    if (const std::optional<Key> key = keyboard::SpecialKey(entry.key, {.shift = entry.shift})) {
      decoder.AddSequence(sequence, *key);
    }
  }
}

}  // namespace tildoc::terminal
