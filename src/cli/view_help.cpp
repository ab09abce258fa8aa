#include "cli/view_help.h"

#include "terminal/pager_keys.h"

namespace tildoc::cli {

std::string ViewKeyHelp() {
  std::string help =
      "Keys:\n"
      "  Up, Down                    one line\n"
      "  PgUp, PgDn                  one page\n"
      "  Left, Right                 20 columns sideways\n"
      "  Home, End                   start and end of the document\n"
      "  F, a text, Enter            find the text (any case), wrapping at the end\n"
      "  C                           find the same text again, from the next line\n"
      "  F1 ... F10                  jump to the next mark with that digit\n"
      "  N                           go to a line number\n"
      "  T                           write the document to a file, or to LPT1 / LPT2\n"
      "                              (\"Write failed\" shows until the next key)\n"
      "  Ctrl-S or Alt-S, U          scroll forward or backward by itself: Ins faster,\n"
      "                              Del slower, Space pauses, any other key stops\n"
      "  S                           switch between BIOS and direct screen output\n"
      "  Esc                         leave; the document stays on the screen\n"
      "  Ctrl-Z, Ctrl-C              suspend to the shell (fg comes back), end at once\n"
      "In the find, go-to and write prompts: Home or End empties the field, Ins\n"
      "switches to insert mode, Enter accepts, Esc cancels.\n"
      "With --pager-keys, while the viewer waits for a command:\n";
  // The pager keys, as many to a line as fit in 80 columns.
  std::string line(1, ' ');
  for (const terminal::PagerKeyName& key : terminal::PagerKeyNames()) {
    std::string entry = " ";
    entry.append(key.pager).append(" = ").append(key.viewer).append(",");
    if (line.size() + entry.size() > 78) {
      help.append(line).append("\n");
      line.assign(1, ' ');
    }
    line += entry;
  }
  line.back() = '\n';
  help += line;
  return help;
}

}  // namespace tildoc::cli
