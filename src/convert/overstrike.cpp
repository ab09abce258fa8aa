/*
 * Folds each overstruck pair of units into one visible character and writes the style as colour
 * codes, or leaves it out when stripping. A single pass reads the input and appends to a second
 * vector, while a running style lets a colour code be written only where the style changes. The
 * counts gathered on the way choose the reports and tell whether the text needs a colour of its
 * own at the front. The finished vector then replaces the caller's units.
 */
#include "convert/overstrike.h"

#include <string>

#include "text/binary.h"

namespace tildoc::convert {
namespace {

constexpr char32_t backspace = 0x08;
constexpr char32_t underscore = '_';

enum class Style : uint8_t { Normal, Bold, Underline };

// The place is a copy: it may be a unit of out, which the code may move.
void PutColour(std::vector<Unit>& out, uint8_t attribute, const Unit at) {
  // An attribute of 0x17 becomes the three units '~', '1' and '7'.
  const std::string digits = text::HexDigits(attribute, 2);
  out.push_back(RawUnit('~', at));
  out.push_back(RawUnit(static_cast<uint8_t>(digits[0]), at));
  out.push_back(RawUnit(static_cast<uint8_t>(digits[1]), at));
}

// Keeping line feeds out stops a pair, or a stripped backspace, from reaching across a line's end;
// keeping raw units out protects codes already in the text.
bool Overstrikable(const Unit& unit) {
  return unit.character != '\n' && unit.character != backspace && !IsRawUnit(unit);
}

}  // namespace

void ImportOverstrikes(std::vector<Unit>& units, Overstrike mode, const Report& report) {
  // Most texts have no backspace at all.
  bool any = false;
  for (const Unit& unit : units) any = any || unit.character == backspace;
  if (!any) return;

  std::vector<Unit> out;
  out.reserve(units.size());
  size_t bold = 0, underlined = 0, others = 0, bare = 0;
  Unit first{}, first_bare{};
  Style style = Style::Normal;
  // Under Strip this returns before style changes, so style stays Normal and the closing call
  // after the loop writes nothing either.
  auto set_style = [&](Style wanted, const Unit at) {
    if (wanted == style || mode == Overstrike::Strip) return;
    PutColour(out,
              wanted == Style::Bold        ? overstrike_bold
              : wanted == Style::Underline ? overstrike_underline
                                           : overstrike_text,
              at);
    style = wanted;
  };
  for (size_t i = 0; i < units.size(); ++i) {
    const Unit& unit = units[i];
    // The size test comes before the reads of the next two units, so a backspace at the very end
    // never forms a pair.
    const bool overstruck = Overstrikable(unit) && i + 2 < units.size() &&
                            units[i + 1].character == backspace && Overstrikable(units[i + 2]);
    if (overstruck) {
      // "X BS X" is bold, "_ BS X" (or "X BS _") underline, and of any other
      // pair the last character shows, as on a printer's paper. A bold
      // underline ("_ BS X BS X") is bold.
      const char32_t under = unit.character;
      Unit shown = units[i + 2];
      Style wanted = Style::Normal;
      // Equality is tested before the underscore, so "_ BS _" counts as a bold underscore.
      if (under == shown.character) {
        wanted = Style::Bold;
      } else if (under == underscore) {
        wanted = Style::Underline;
      } else if (shown.character == underscore) {
        wanted = Style::Underline;
        shown.character = under;
      }
      i += 2;
      // Takes in further strikes of the same character: for "X BS X BS X" at index 0, i goes to 2
      // and then 4, and one bold X is written.
      while (i + 2 < units.size() && units[i + 1].character == backspace &&
             units[i + 2].character == shown.character) {
        wanted = Style::Bold;
        i += 2;
      }
      // Must run before the counters go up: their sum is zero only at the first pair.
      if (bold + underlined + others == 0) first = unit;
      if (wanted == Style::Bold) ++bold;
      if (wanted == Style::Underline) ++underlined;
      if (wanted == Style::Normal) ++others;
      set_style(wanted, unit);
      out.push_back({shown.character, unit.line, unit.column});
      continue;
    }
    // Anything outside a pair, spaces and line feeds included, goes back to the base colour before
    // it is written.
    set_style(Style::Normal, unit);
    if (unit.character == backspace) {
      if (mode == Overstrike::Strip) {
        // As col -b: the backspace takes back the character before it on the line.
        if (!out.empty() && Overstrikable(out.back())) out.pop_back();
        // The backspace is dropped even with nothing to take back, so bare stays 0 under Strip.
        continue;
      }
      if (bare++ == 0) first_bare = unit;
    }
    out.push_back(unit);
  }
  // Text that ends in bold or underline still gets a closing code.
  if (style != Style::Normal && !out.empty()) set_style(Style::Normal, out.back());

  if (bare > 0) {
    report({first_bare.line, first_bare.column, Severity::Warning,
            (bare == 1 ? std::string("a backspace overstrikes nothing and shows as its glyph")
                       : std::to_string(bare) +
                             " backspaces overstrike nothing and show as their glyph, the first "
                             "here") +
                "; --overstrike strip removes each with the character before it",
            "backspace"});
  }
  const std::string other_pairs = others == 0
                                      ? std::string()
                                      : ", and " + std::to_string(others) +
                                            " pairs of different characters show the last of each";
  if (mode == Overstrike::Strip && bold + underlined + others > 0) {
    report({first.line, first.column, Severity::Note,
            "removed the overstrikes of " + std::to_string(bold + underlined + others) +
                " characters (" + std::to_string(bold) + " bold, " + std::to_string(underlined) +
                " underlined, " + std::to_string(others) + " other)",
            "overstrike"});
  } else if (bold + underlined > 0) {
    // The text around them gets a colour of its own, so that bold stands out.
    const Unit start = out.front();
    // Only the full pass shows whether colours are used, so the opening code goes in afterwards;
    // its three units are the 3 extra reserved. A text with only mixed pairs gets no codes.
    std::vector<Unit> coloured;
    coloured.reserve(out.size() + 3);
    PutColour(coloured, overstrike_text, start);
    coloured.insert(coloured.end(), out.begin(), out.end());
    out = std::move(coloured);
    report({first.line, first.column, Severity::Note,
            "wrote overstrikes as colours: " + std::to_string(bold) +
                " bold characters as bright "
                "white (" +
                text::Hex(overstrike_bold, 2) + "), " + std::to_string(underlined) +
                " underlined as light cyan (" + text::Hex(overstrike_underline, 2) +
                "), the rest of the text light grey (" + text::Hex(overstrike_text, 2) + ")" +
                other_pairs + "; --overstrike strip removes them",
            "overstrike"});
  } else if (others > 0) {
    report({first.line, first.column, Severity::Note,
            "wrote overstrikes as characters: " + std::to_string(others) +
                " pairs of different characters show the last of each",
            "overstrike"});
  }
  units = std::move(out);
}

}  // namespace tildoc::convert
