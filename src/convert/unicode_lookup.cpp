#include <algorithm>

#include "convert/unicode_tables.h"

namespace tildoc::convert {

namespace {

// Text is mostly ASCII, which no mark of the table is: one comparison
// answers for it before the search.
char32_t LowestMark() {
  char32_t lowest = U'\U0010FFFF';
  for (size_t i = 0; i < composition_count; ++i) lowest = std::min(lowest, compositions[i].mark);
  return lowest;
}

}  // namespace

std::optional<char32_t> Compose(char32_t base, char32_t mark) {
  static const char32_t lowest_mark = LowestMark();
  if (mark < lowest_mark) return std::nullopt;
  const Composition* end = compositions + composition_count;
  const Composition* it = std::lower_bound(
      compositions, end, Composition{base, mark, 0},
      [](auto& a, auto& b) { return a.base != b.base ? a.base < b.base : a.mark < b.mark; });
  if (it == end || it->base != base || it->mark != mark) return std::nullopt;
  return it->result;
}

char32_t ComposeSingleton(char32_t character) {
  if (singleton_count == 0 || character < singletons[0].character) return character;
  const Singleton* end = singletons + singleton_count;
  const Singleton* it = std::lower_bound(singletons, end, character,
                                         [](auto& a, char32_t c) { return a.character < c; });
  return it != end && it->character == character ? it->result : character;
}

const Replacement* FindReplacement(char32_t character) {
  const Replacement* end = replacements + replacement_count;
  const Replacement* it = std::lower_bound(replacements, end, character,
                                           [](auto& a, char32_t c) { return a.character < c; });
  return it != end && it->character == character ? it : nullptr;
}

const Decomposition* FindDecomposition(char32_t character) {
  const Decomposition* end = decompositions + decomposition_count;
  const Decomposition* it = std::lower_bound(decompositions, end, character,
                                             [](auto& a, char32_t c) { return a.character < c; });
  return it != end && it->character == character ? it : nullptr;
}

}  // namespace tildoc::convert
