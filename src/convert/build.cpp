#include "convert/build.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <optional>

#include "convert/overstrike.h"
#include "convert/shape.h"
#include "convert/unicode_tables.h"
#include "convert/units.h"
#include "core/markup/markup.h"
#include "text/binary.h"
#include "text/compiler.h"
#include "text/cp437.h"
#include "text/encodings.h"
#include "text/utf8.h"

namespace tildoc::convert {
namespace {

constexpr uint8_t tilde_byte = 0x7E;

std::string CodePointName(char32_t character) { return "U+" + text::HexDigits(character, 4); }

struct Encoding {
  bool cp437 = false;
  int tabs = 8;
  bool line_breaks = true;  // false: a line break is an error
  bool replace = false;     // characters without a code page 437 form become plain ones
  bool controls = true;     // false: a control byte other than tab is an error
  bool columns = true;      // false: only the bytes are wanted
  bool plain = false;       // a tilde is stored doubled, so that it shows as itself
  std::string charset;      // the text's encoding when it is neither UTF-8 nor code page 437
  Overstrike overstrike = Overstrike::Colour;  // for a document's text
  bool prepared = false;                       // in the image's form already
  int wrap = 0;                                // columns; 0 keeps long lines
  FormFeed form_feed = FormFeed::Keep;
};

// A notice line is shown by DOS TYPE, through a console (and maybe an ANSI
// driver) that acts on control bytes: only the tab is plain text there.
std::optional<std::string> NoticeByteProblem(uint8_t byte) {
  // A listing would stop at it, hiding the rest of the banner.
  if (byte == end_of_text) return "the byte 1Ah would end the banner's listing";
  if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
    return "the control byte " + text::Hex(byte, 2) +
           " would act on the console of a listing with TYPE";
  }
  return std::nullopt;
}

// Quotes that do not clash with what they quote.
std::string Quoted(std::string_view plain) {
  const char quote = plain.find('\'') == std::string_view::npos ? '\'' : '"';
  return quote + std::string(plain) + quote;
}

// The input's characters with their places. Bytes that are not UTF-8 are
// reported, each on its own, and left out.
std::vector<Unit> Decode(std::span<const uint8_t> text, const Encoding& encoding,
                         const Report& report, bool& not_utf8) {
  std::vector<Unit> units;
  units.reserve(text.size());
  uint32_t line = 1, column = 1;
  size_t i = 0;
  if (encoding.charset.empty() && !encoding.cp437 && text.size() >= 2 &&
      ((text[0] == 0xFF && text[1] == 0xFE) || (text[0] == 0xFE && text[1] == 0xFF))) {
    report({1, 1, Severity::Error,
            "the file starts with a UTF-16 byte-order mark: save the file as UTF-8 (or build "
            "with --encoding utf-16)",
            "utf-16"});
    return units;
  }
  // Read as UTF-8 or code page 437, its NULs would build without a word.
  if (encoding.charset.empty() && encoding.line_breaks && !encoding.prepared) {
    if (std::optional<std::string> utf16 = text::Utf16WithoutByteOrderMark(text)) {
      report({1, 1, Severity::Error,
              "every other byte is NUL: the file is UTF-16 without a byte-order mark; save it "
              "as UTF-8 (or build with --encoding " +
                  *utf16 + ")",
              "utf-16"});
      return units;
    }
  }
  if (!encoding.cp437 && text.size() >= 3 && text[0] == 0xEF && text[1] == 0xBB &&
      text[2] == 0xBF) {
    i = 3;  // a byte order mark says UTF-8 and is no character of the text
  }
  size_t invalid_bytes = 0;  // runs of bytes that are not UTF-8
  Unit first_invalid{};
  bool utf8_seen = false;  // for --cp437: a multi-byte UTF-8 character, so far
  bool utf8_only = true;   // and no byte that is not UTF-8
  Unit first_utf8{};
  size_t utf8_until = 0;  // the end of the last UTF-8 character seen
  while (i < text.size()) {
    char32_t character;
    const size_t at = i;
    if (encoding.cp437) {
      if (utf8_only && i >= utf8_until && text[i] >= 0x80) {
        const text::Utf8Step step = text::DecodeUtf8(text.subspan(i));
        if (step.kind == text::Utf8Step::Kind::Character) {
          if (!utf8_seen) first_utf8 = {0, line, column};
          utf8_seen = true;
          utf8_until = i + step.length;
        } else {
          utf8_only = false;
        }
      }
      character = text[i++];
    } else {
      const text::Utf8Step step = text::DecodeUtf8(text.subspan(i));
      if (step.kind != text::Utf8Step::Kind::Character) {
        // The bytes no character starts with are one mistake; the text
        // resumes at the byte that broke them. A text in another encoding
        // has many: the first is told, with the encoding it looks like.
        if (invalid_bytes++ == 0) first_invalid = {text[at], line, column};
        i += step.length;
        ++column;
        continue;
      }
      character = step.character;
      i += step.length;
    }
    if (character == '\r' || character == '\n') {
      if (!encoding.line_breaks) {
        report({line, column, Severity::Error, "a line break is not allowed here", "line-break"});
      }
      if (character == '\r' && i < text.size() && text[i] == '\n') ++i;
      units.push_back({'\n', line, column});
      ++line;
      column = 1;
      continue;
    }
    units.push_back({character, line, column});
    ++column;
  }
  if (invalid_bytes > 0) {
    std::string message = "byte " + text::Hex(static_cast<uint8_t>(first_invalid.character), 2) +
                          " is not valid UTF-8";
    if (invalid_bytes > 1) {
      message += " (nor are " + std::to_string(invalid_bytes - 1) + " more after it)";
    }
    const std::string hint = text::EncodingHint(text::GuessEightBit(text));
    if (!hint.empty()) message += "; " + hint;
    report({first_invalid.line, first_invalid.column, Severity::Error, message, "invalid-utf-8"});
    not_utf8 = true;
  }
  if (encoding.cp437 && encoding.line_breaks && !encoding.prepared && !(utf8_seen && utf8_only)) {
    const text::EightBitGuess guess = text::GuessEightBit(text);
    if (guess == text::EightBitGuess::Cp1252 || guess == text::EightBitGuess::Latin1) {
      // The first Latin-1 letter, as the author meant it and as it shows.
      const auto first =
          std::find_if(text.begin(), text.end(), [](uint8_t b) { return b >= 0xC0; });
      std::string example;
      if (first != text.end()) {
        std::string meant, shown;
        text::AppendUtf8(meant, *first);
        text::AppendUtf8(shown, text::Cp437ToUnicode(*first));
        example = " ('" + meant + "' shows as '" + shown + "')";
      }
      report({1, 1, Severity::Warning,
              "with --cp437 the text's letters above 7Fh show as other characters" + example +
                  "; " + text::EncodingHint(guess),
              "cp437-latin-1"});
    }
  }
  if (utf8_seen && utf8_only) {
    report({first_utf8.line, first_utf8.column, Severity::Warning,
            "the file is valid UTF-8 with characters of more than one byte, the first here; with "
            "--cp437 each of their bytes shows as a character of its own",
            "cp437-utf-8"});
  }
  return units;
}

// NFC for what code page 437 can show: a base letter and the combining marks
// after it become one letter where Unicode composes them.
void Compose(std::vector<Unit>& units) {
  size_t kept = 0;
  for (size_t i = 0; i < units.size(); ++i) {
    Unit unit = units[i];
    unit.character = ComposeSingleton(unit.character);
    while (i + 1 < units.size()) {
      auto composed = convert::Compose(unit.character, units[i + 1].character);
      if (!composed) break;
      unit.character = *composed;
      ++i;
    }
    units[kept++] = unit;
  }
  units.resize(kept);
}

// Whether every byte is printable ASCII or LF. Blocks of a fixed size with
// no early exit, so the compiler can test many bytes at once.
bool IsPlainText(std::span<const uint8_t> text) {
  constexpr size_t block = 64;
  const uint8_t* at = text.data();
  const uint8_t* const end = at + text.size();
  auto outside = [](uint8_t byte) {
    return static_cast<uint8_t>(static_cast<uint8_t>(byte - 0x20) > 0x5E && byte != '\n');
  };
  for (; end - at >= static_cast<ptrdiff_t>(block); at += block) {
    uint8_t found = 0;
    for (size_t i = 0; i < block; ++i) found |= outside(at[i]);
    if (found != 0) return false;
  }
  uint8_t found = 0;
  for (; at < end; ++at) found |= outside(*at);
  return found == 0;
}

// Printable ASCII and LF, as most documents are, in either encoding: each
// byte is its own character, column and code page 437 byte, and nothing in
// it is reported, so the general decoding would only cost time and memory.
struct PlainForm {
  size_t size;        // bytes in the image's form
  size_t line_feeds;  // of them LF
};

std::optional<PlainForm> PlainFormOf(std::span<const uint8_t> text, const Encoding& encoding) {
  if (!encoding.line_breaks || !encoding.controls || encoding.wrap > 0 || !IsPlainText(text)) {
    return std::nullopt;
  }
  if (encoding.plain && std::memchr(text.data(), tilde_byte, text.size()) != nullptr) {
    return std::nullopt;
  }
  const uint8_t* const end = text.data() + text.size();
  size_t line_feeds = 0;
  for (const uint8_t* at = text.data(); at < end; ++line_feeds) {
    const void* found = std::memchr(at, '\n', static_cast<size_t>(end - at));
    if (found == nullptr) break;
    at = static_cast<const uint8_t*>(found) + 1;
  }
  // A CR before every LF, and CR LF after a last line without an end.
  if (!text.empty() && text.back() != '\n')
    return PlainForm{text.size() + line_feeds + 2, line_feeds + 1};
  return PlainForm{text.size() + line_feeds, line_feeds};
}

// Writes plain text in the image's form, and the columns when wanted.
void WritePlain(std::span<const uint8_t> text, uint8_t* bytes, uint32_t* columns) {
  const uint8_t* const end = text.data() + text.size();
  for (const uint8_t* at = text.data(); at < end;) {
    const auto* found =
        static_cast<const uint8_t*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
    const uint8_t* const line_end = found != nullptr ? found : end;
    const auto length = static_cast<size_t>(line_end - at);
    std::memcpy(bytes, at, length);
    bytes += length;
    *bytes++ = '\r';
    *bytes++ = '\n';
    if (columns != nullptr) {
      for (uint32_t column = 1; column <= length; ++column) *columns++ = column;
      const auto past = static_cast<uint32_t>(length + 1);
      *columns++ = past;
      *columns++ = past;
    }
    if (found == nullptr) break;
    at = found + 1;
  }
}

std::optional<Encoded> EncodePlain(std::span<const uint8_t> text, const Encoding& encoding) {
  const std::optional<PlainForm> form = PlainFormOf(text, encoding);
  if (!form) return std::nullopt;
  Encoded out;
  out.bytes.resize(form->size);
  if (encoding.columns) out.columns.resize(form->size);
  // Through plain pointers: a byte store could alias the vectors' own.
  WritePlain(text, out.bytes.data(), encoding.columns ? out.columns.data() : nullptr);
  return out;
}

// What --replace writes for a character code page 437 has no form for,
// from the first way that knows one: the converter's own table, the
// character's compatibility decomposition, the system iconv's
// transliteration, and "?".
struct Substitute {
  enum class Kind : uint8_t { Table, Decomposition, Transliteration, Unknown } kind;
  std::vector<uint8_t> bytes;  // code page 437
  std::string shown;           // the same in UTF-8, for messages
  std::string named;           // "U+201C left double quotation mark"
};

Substitute SubstituteOf(char32_t character,
                        std::map<char32_t, std::optional<std::string>>& transliterations) {
  Substitute substitute{Substitute::Kind::Table, {}, {}, CodePointName(character)};
  if (const Replacement* replacement = FindReplacement(character)) {
    substitute.shown = replacement->plain;
    substitute.bytes.assign(substitute.shown.begin(), substitute.shown.end());
    substitute.named += std::string(" ") + replacement->name;
    return substitute;
  }
  if (const Decomposition* decomposition = FindDecomposition(character)) {
    substitute.kind = Substitute::Kind::Decomposition;
    substitute.shown = decomposition->form;
    for (size_t i = 0; i < substitute.shown.size();) {
      const text::Utf8Step step =
          text::DecodeUtf8(std::span(reinterpret_cast<const uint8_t*>(substitute.shown.data()) + i,
                                     substitute.shown.size() - i));
      substitute.bytes.push_back(text::UnicodeToCp437(step.character).value_or('?'));
      i += step.length;
    }
    return substitute;
  }
  auto known = transliterations.find(character);
  if (known == transliterations.end()) {
    known = transliterations.emplace(character, text::TransliterateToCp437(character)).first;
  }
  if (known->second) {
    substitute.kind = Substitute::Kind::Transliteration;
    substitute.bytes.assign(known->second->begin(), known->second->end());
    for (uint8_t byte : substitute.bytes)
      text::AppendUtf8(substitute.shown, text::Cp437ToUnicode(byte));
    return substitute;
  }
  substitute.kind = Substitute::Kind::Unknown;
  substitute.bytes = {'?'};
  substitute.shown = "?";
  return substitute;
}

const char* SubstituteName(Substitute::Kind kind) {
  switch (kind) {
    case Substitute::Kind::Table:
      return "replaced";
    case Substitute::Kind::Decomposition:
      return "replaced-nfkd";
    case Substitute::Kind::Transliteration:
      return "replaced-iconv";
    case Substitute::Kind::Unknown:
      break;
  }
  return "replaced-unknown";
}

std::string ReplacedMessage(const Substitute& substitute) {
  switch (substitute.kind) {
    case Substitute::Kind::Table:
      return substitute.shown.empty()
                 ? "left out " + substitute.named
                 : "wrote " + Quoted(substitute.shown) + " for " + substitute.named;
    case Substitute::Kind::Decomposition:
      return "wrote " + Quoted(substitute.shown) + " for " + substitute.named +
             ", its compatibility decomposition";
    case Substitute::Kind::Transliteration:
      return "wrote " + Quoted(substitute.shown) + " for " + substitute.named +
             ", as iconv transliterates it";
    case Substitute::Kind::Unknown:
      break;
  }
  return "wrote '?' for " + substitute.named + ", which has no plain form";
}

// Text in the image's form: code page 437 bytes, every LF, CR LF or lone CR
// as CR LF, tabs expanded. Columns count characters of the input line.
// A text in another encoding as UTF-8; at a byte that is no character of it,
// one error, and the text that came before.
std::vector<uint8_t> ConvertedText(std::span<const uint8_t> text, const std::string& charset,
                                   const Report& report) {
  text::Utf8Conversion converted;
  try {
    converted = text::ConvertToUtf8(text, charset);
  } catch (const std::invalid_argument& error) {
    throw ConvertError(error.what());
  }
  if (converted.failed_at < text.size()) {
    uint32_t line = 1, column = 1;
    const std::vector<uint8_t>& utf8 = converted.utf8;
    for (size_t i = 0; i < utf8.size(); ++i) {
      if (utf8[i] == '\n' || (utf8[i] == '\r' && (i + 1 == utf8.size() || utf8[i + 1] != '\n'))) {
        ++line;
        column = 1;
      } else if ((utf8[i] & 0xC0) != 0x80 && utf8[i] != '\r') {
        ++column;
      }
    }
    report({line, column, Severity::Error,
            "byte " + text::Hex(text[converted.failed_at], 2) + " is no character of " + charset +
                (converted.failed_at + 1 == text.size() ? " (or the text ends inside one)" : "") +
                "; the text after it is left out",
            "invalid-encoding"});
  }
  return std::move(converted.utf8);
}

// Where a tab of a document's line stands as the reader sees it: the walk
// the viewer draws the line with counts the columns, so colour codes, marks
// and commands take none and "~~" takes one. The walk goes on from where the
// last one ended, so a line of many tabs is walked once.
class ShownColumns {
 public:
  void StartLine(size_t at) {
    walked_to_ = at;
    column_ = 0;
  }
  // The column after the bytes so far of the line; past them the walk reads
  // a line end.
  size_t At(const std::vector<uint8_t>& bytes) {
    struct Reader {
      const std::vector<uint8_t>& bytes;
      uint8_t operator()(size_t at) const {
        return at < bytes.size() ? bytes[at] : carriage_return;
      }
    };
    struct Counter {
      Reader bytes;
      size_t shown = 0, place = 0, place_column = 0;
      void Place(size_t column, size_t position) {
        place = position;
        place_column = column;
      }
      void Show(uint8_t, size_t column) { shown = column + 1; }
      void Colour(uint8_t) {}
      void Anchor() {}
      void Text(Escape) {}
      Next Command(size_t& position) {
        // The letter, and the argument of those that take one.
        const Argument argument = ArgumentOf(bytes(position++));
        bool braced = argument == Argument::Search;
        if (argument == Argument::Braced) braced = bytes(position++) == open_brace;
        if (braced) ReadBracedText(bytes, position, [](uint8_t) {});
        return Next::GoOn;
      }
    };
    Counter counter{Reader{bytes}};
    WalkLine(counter.bytes, walked_to_, SIZE_MAX, counter);
    const size_t column = column_ + counter.shown;
    // A walk that ran past the bytes (inside an argument the tab's spaces
    // go on) starts from its place the next time.
    if (counter.place <= bytes.size()) {
      walked_to_ = counter.place;
      column_ += counter.place_column;
    }
    return column;
  }

 private:
  size_t walked_to_ = 0;
  size_t column_ = 0;
};

// Text in the image's form: code page 437 bytes, every LF, CR LF or lone CR
// as CR LF, tabs expanded (in a document, by the columns the reader sees).
// Columns count characters of the input line.
Encoded Encode(std::span<const uint8_t> text, const Encoding& encoding, const Report& report) {
  std::vector<uint8_t> converted;
  if (!encoding.charset.empty()) {
    converted = ConvertedText(text, encoding.charset, report);
    text = converted;
  }
  if (std::optional<Encoded> plain = EncodePlain(text, encoding)) return std::move(*plain);
  bool not_utf8 = false;
  std::vector<Unit> units = Decode(text, encoding, report, not_utf8);
  // A text in another encoding is one mistake, told once: what its bytes
  // make as UTF-8 is no character the author wrote.
  const Report report_characters = [&](const Diagnostic& diagnostic) {
    if (!not_utf8 || diagnostic.name != "no-cp437-form") report(diagnostic);
  };
  if (!encoding.cp437) Compose(units);
  // Only a document's text is imported: a title or notice line has no lines.
  if (encoding.line_breaks && !encoding.prepared) {
    ImportOverstrikes(units, encoding.overstrike, report);
  }
  std::map<char32_t, std::optional<std::string>> transliterations;
  Encoded out;
  out.bytes.reserve(units.size() + units.size() / 16);
  if (encoding.columns) out.columns.reserve(units.size() + units.size() / 16);
  size_t out_column = 0;  // for tab stops outside a document: bytes since the line's start
  ShownColumns shown;     // and in a document
  auto put = [&](uint8_t byte, const Unit& unit) {
    if (!encoding.controls) {
      if (auto problem = NoticeByteProblem(byte)) {
        report({unit.line, unit.column, Severity::Error, *problem, "notice-control"});
      }
    }
    out.bytes.push_back(byte);
    if (encoding.columns) out.columns.push_back(unit.column);
  };
  for (const Unit& unit : units) {
    const char32_t character = unit.character;
    if (IsRawUnit(unit)) {
      const auto byte = static_cast<uint8_t>(character - raw_unit_base);
      if (byte == tilde_byte) out.markup_written.push_back(out.bytes.size());
      put(byte, unit);
      continue;
    }
    if (character == '\n') {
      put('\r', unit);
      put('\n', unit);
      out_column = 0;
      shown.StartLine(out.bytes.size());
      continue;
    }
    if (character == '\t' && encoding.tabs > 0) {
      const auto stop = static_cast<size_t>(encoding.tabs);
      if (encoding.line_breaks) out_column = shown.At(out.bytes);
      const size_t spaces = stop - out_column % stop;
      for (size_t k = 0; k < spaces; ++k) put(' ', unit);
      out_column += spaces;
    } else if (character == tilde_byte && encoding.plain) {
      put(tilde_byte, unit);
      put(tilde_byte, unit);
      ++out_column;
    } else if (encoding.cp437) {
      put(static_cast<uint8_t>(character), unit);
      ++out_column;
    } else if (auto byte = text::UnicodeToCp437(character)) {
      // The glyphs of CR and LF name bytes that end a line wherever they
      // stand; the viewer can never show them.
      if (*byte == '\r' || *byte == '\n') {
        report({unit.line, unit.column, Severity::Error,
                CodePointName(character) + " is the glyph of the byte " + text::Hex(*byte, 2) +
                    ", which ends a line and cannot be shown",
                "line-end-glyph"});
        continue;
      }
      put(*byte, unit);
      ++out_column;
    } else {
      Substitute substitute = SubstituteOf(character, transliterations);
      if (encoding.replace) {
        for (uint8_t written : substitute.bytes) {
          // What stands for a character is text, never markup.
          put(written, unit);
          if (written == tilde_byte) put(written, unit);
        }
        out_column += substitute.bytes.size();
        report({unit.line, unit.column, Severity::Note, ReplacedMessage(substitute),
                SubstituteName(substitute.kind)});
      } else if (substitute.kind == Substitute::Kind::Table) {
        report_characters(
            {unit.line, unit.column, Severity::Error,
             substitute.named + " has no code page 437 form; " +
                 (substitute.shown.empty() ? "leave it out" : "write " + Quoted(substitute.shown)) +
                 " (--replace does it)",
             "no-cp437-form"});
      } else if (substitute.kind != Substitute::Kind::Unknown) {
        report_characters({unit.line, unit.column, Severity::Error,
                           substitute.named + " has no code page 437 form; write " +
                               Quoted(substitute.shown) + " (--replace does it)",
                           "no-cp437-form"});
      } else {
        report_characters({unit.line, unit.column, Severity::Error,
                           substitute.named + " has no code page 437 form", "no-cp437-form"});
      }
    }
  }
  // Every line of an image ends with CR LF, the last one too.
  if (encoding.line_breaks && !out.bytes.empty() && out.bytes.back() != '\n') {
    const Unit end{'\n', units.empty() ? 1 : units.back().line,
                   units.empty() ? 1 : units.back().column + 1};
    put('\r', end);
    put('\n', end);
  }
  if (encoding.line_breaks && !encoding.prepared) {
    WrapLines(out, static_cast<size_t>(encoding.wrap), report);
    ShapeFormFeeds(out, encoding.form_feed, report);
  }
  return out;
}

// Reports the first error as a ConvertError naming its place, and passes
// notes on to the caller's own report, if any.
Report ThrowAtFirstError(std::function<std::string(size_t line, size_t column)> place,
                         const Report& notes = {}) {
  return [place = std::move(place), &notes](const Diagnostic& diagnostic) {
    if (diagnostic.severity == Severity::Error) {
      throw ConvertError(place(diagnostic.line, diagnostic.column) + ": " + diagnostic.message);
    }
    if (diagnostic.severity == Severity::Note && notes) notes(diagnostic);
  };
}

std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

void CheckTabs(int tabs) {
  if (tabs < 0 || tabs > max_tabs) {
    throw ConvertError("tab stops must be 0 to " + std::to_string(max_tabs) +
                       " columns apart, not " + std::to_string(tabs));
  }
}

// The code segment's size in paragraphs, which the program reads to keep its
// code when it shrinks its memory: a data template that gives one must give
// the size of the code it comes with.
void SetCodeParagraphs(std::vector<uint8_t>& image, size_t code_size) {
  if (code_size > max_code_size) {
    throw ConvertError("the viewer's code has " + std::to_string(code_size) +
                       " bytes; a code segment holds " + std::to_string(max_code_size));
  }
  const size_t paragraphs = (code_size + 15) / 16;
  const size_t index = ImageIndex(layout::code_paragraphs.offset);
  const size_t given = text::WordAt(image, index);
  if (given != 0 && given != paragraphs) {
    throw ConvertError("the viewer's data template gives its code " + std::to_string(given) +
                       " paragraphs at " + text::Hex(layout::code_paragraphs.offset, 4) +
                       ", and the code has " + std::to_string(paragraphs));
  }
  text::SetWordAt(image, index, static_cast<uint16_t>(paragraphs));
}

bool HasEndOfText(std::span<const uint8_t> bytes) {
  return std::find(bytes.begin(), bytes.end(), end_of_text) != bytes.end();
}

}  // namespace

std::string DefaultTitle(std::string_view file_name, bool cp437) {
  // A file name is host text, UTF-8 whatever the document's encoding; what
  // the title row cannot show becomes "?", so that no name fails a build.
  const std::span<const uint8_t> name(reinterpret_cast<const uint8_t*>(file_name.data()),
                                      file_name.size());
  std::string title;
  size_t columns = 0;
  size_t i = 0;
  while (i < name.size() && columns < screen_columns) {
    const size_t at = i;
    const text::Utf8Step step = text::DecodeUtf8(name.subspan(i));
    std::optional<char32_t> character;
    if (step.kind == text::Utf8Step::Kind::Character) {
      character = step.character;
      i += step.length;
    } else {
      ++i;  // one "?" for each byte that starts no character
    }
    const bool control = character && (*character < 0x20 || *character == 0x7F);
    const std::optional<uint8_t> byte =
        character && !control ? text::UnicodeToCp437(*character) : std::nullopt;
    // The glyphs of LF and CR name bytes that end a line, and as a code page
    // 437 byte the glyph of tab would be read back as a tab.
    TILDOC_GCC_BUG_80635_BEGIN
    const bool read_back_as_control =
        byte && (*byte == '\n' || *byte == '\r' || (cp437 && *byte == '\t'));
    TILDOC_GCC_BUG_80635_END
    if (!byte || read_back_as_control) {
      title.push_back('?');
    } else if (cp437) {
      title.push_back(static_cast<char>(*byte));
    } else {
      title.append(file_name.substr(at, i - at));
    }
    ++columns;
  }
  return title;
}

namespace {

// A title's or a notice line's encoding: one line, no importer; a notice
// line (controls false) refuses control bytes.
Encoding LineEncoding(const BuildOptions& options, bool controls) {
  Encoding encoding;
  encoding.cp437 = options.cp437;
  encoding.tabs = options.tabs;
  encoding.line_breaks = false;
  encoding.replace = options.replace;
  encoding.controls = controls;
  return encoding;
}

// The iconv name of a text's encoding, or empty for UTF-8 and code page 437.
std::string DocumentCharset(const BuildOptions& options) {
  if (options.cp437 || text::IsCp437Name(options.encoding) || text::IsUtf8Name(options.encoding)) {
    return {};
  }
  return options.encoding;
}

// How a document's text is encoded, once its tab stops are known to be good.
Encoding DocumentEncoding(const BuildOptions& options) {
  CheckTabs(options.tabs);
  if (options.prepared) {
    Encoding encoding;
    encoding.cp437 = true;
    encoding.tabs = 0;
    encoding.prepared = true;
    return encoding;
  }
  Encoding encoding;
  encoding.cp437 = options.cp437 || text::IsCp437Name(options.encoding);
  encoding.tabs = options.tabs;
  encoding.replace = options.replace;
  encoding.plain = options.plain;
  encoding.charset = DocumentCharset(options);
  encoding.overstrike = options.overstrike;
  encoding.wrap = options.wrap;
  encoding.form_feed = options.form_feed;
  return encoding;
}

// A text as the converter reads it: art laid out as a document of code page
// 437 lines, tabs kept (a tab is a glyph there), any other text as it is.
struct Source {
  std::vector<uint8_t> art_document;
  std::span<const uint8_t> text;
  BuildOptions options;
  std::vector<Diagnostic> diagnostics;
};

Source SourceOf(std::span<const uint8_t> text, const BuildOptions& options) {
  Source source{{}, text, options, {}};
  if (options.art == ArtFormat::None) return source;
  ImportedArt art = ImportArt(text, options.art);
  source.art_document = std::move(art.document);
  source.text = source.art_document;
  source.diagnostics = std::move(art.diagnostics);
  source.options.art = ArtFormat::None;
  source.options.cp437 = true;
  source.options.tabs = 0;
  // The art's lines are the document as it is: their backspaces, form feeds
  // and NULs are glyphs, and no importer of texts reads them again.
  source.options.prepared = true;
  if (options.art_title && art.sauce && !art.sauce->title.empty()) {
    source.options.title = SauceTitle(*art.sauce, options.cp437);
  }
  return source;
}

}  // namespace

Encoded EncodeDocument(std::span<const uint8_t> text, const BuildOptions& options,
                       const Report& report) {
  if (options.art != ArtFormat::None) {
    const Source source = SourceOf(text, options);
    for (const Diagnostic& diagnostic : source.diagnostics) report(diagnostic);
    return Encode(source.text, DocumentEncoding(source.options), report);
  }
  return Encode(text, DocumentEncoding(options), report);
}

std::vector<uint8_t> PrepareText(std::span<const uint8_t> text, const BuildOptions& options) {
  if (options.art != ArtFormat::None) {
    const Source source = SourceOf(text, options);
    return PrepareText(source.text, source.options);
  }
  Encoding encoding = DocumentEncoding(options);
  encoding.columns = false;
  return Encode(text, encoding,
                ThrowAtFirstError(
                    [](size_t line, size_t column) {
                      return "line " + std::to_string(line) + ", column " + std::to_string(column);
                    },
                    options.notes))
      .bytes;
}

namespace {

// The document's text in the image's form after what image holds, with room
// kept for its line table and room_after bytes more; plain text goes there
// straight, without a copy of its own on the way.
void AppendDocumentText(std::vector<uint8_t>& image, std::span<const uint8_t> text,
                        const BuildOptions& options, size_t room_after) {
  Encoding encoding = DocumentEncoding(options);
  encoding.columns = false;
  const size_t at = image.size();
  if (const std::optional<PlainForm> form = PlainFormOf(text, encoding)) {
    image.reserve(at + form->size + 2 * (form->line_feeds + 1) + room_after);
    image.resize(at + form->size);
    WritePlain(text, image.data() + at, nullptr);
    return;
  }
  const std::vector<uint8_t> document = PrepareText(text, options);
  const auto line_feeds = static_cast<size_t>(std::count(document.begin(), document.end(), '\n'));
  image.reserve(at + document.size() + 2 * (line_feeds + 1) + room_after);
  image.insert(image.end(), document.begin(), document.end());
}

}  // namespace

std::vector<uint8_t> ExeHeader(size_t image_length) {
  const size_t file_size = exe_header_size + image_length;
  const size_t pages = (file_size + 511) / 512;
  if (pages > 0xFFFF) throw ConvertError("the program would be too big for an MS-DOS executable");
  const size_t paragraphs = (image_length + 15) / 16;
  // From the image's first byte, the load image and the extra memory make at
  // least 64 KB: the whole data segment, and the code when it lies beyond.
  const size_t min_extra = paragraphs >= 0x1000 ? 0 : 0x1000 - paragraphs;
  // DOS's EXEC, and any interrupt before the start-up's first instruction,
  // push onto the initial stack: at the segment's top it would overwrite an
  // image that reaches there, so such an image starts on its own stack area.
  const bool reaches_stack = layout::image_start + image_length > 0x10000 - initial_stack_room;
  const uint16_t stack_pointer = reaches_stack ? layout::initial_stack_pointer : 0xFFFE;

  std::vector<uint8_t> header(exe_header_size, 0);
  header[0] = 'M';
  header[1] = 'Z';
  text::SetWordAt(header, 0x02, static_cast<uint16_t>(file_size % 512));
  text::SetWordAt(header, 0x04, static_cast<uint16_t>(pages));
  text::SetWordAt(header, 0x06, 0);  // relocations
  text::SetWordAt(header, 0x08, exe_header_size / 16);
  text::SetWordAt(header, 0x0A, static_cast<uint16_t>(min_extra));
  text::SetWordAt(header, 0x0C, 0xFFFF);
  // FFF0h relative to the load segment is the PSP's segment: CS, DS, ES and
  // SS all equal it, as for a COM program.
  text::SetWordAt(header, 0x0E, 0xFFF0);               // SS
  text::SetWordAt(header, 0x10, stack_pointer);        // SP
  text::SetWordAt(header, 0x12, 0);                    // checksum
  text::SetWordAt(header, 0x14, layout::image_start);  // IP
  text::SetWordAt(header, 0x16, 0xFFF0);               // CS
  text::SetWordAt(header, 0x18, exe_header_size);      // relocation table, empty
  text::SetWordAt(header, 0x1A, 0);                    // overlay
  return header;
}

namespace {

// Puts the code after the LineTable that ends image and returns the MZ
// header of the whole.
std::vector<uint8_t> AppendCode(std::vector<uint8_t>& image, std::span<const uint8_t> code) {
  if (!code.empty()) {
    // The code segment starts on a paragraph of its own (the image starts on
    // one) and fills whole paragraphs, as many as its size word says, so
    // the file holds all that the program keeps for itself around EXEC.
    image.resize((image.size() + 15) / 16 * 16, 0);
    image.insert(image.end(), code.begin(), code.end());
    image.resize((image.size() + 15) / 16 * 16, 0);
  }
  std::vector<uint8_t> header = ExeHeader(image.size());
  // A listing with DOS's TYPE stops at the first 1Ah, which must be the
  // banner's: whole paragraphs of zeros after the code change the header's
  // size fields until none of them holds the byte. A page count moves on
  // within 32 paragraphs, the other fields at every one.
  for (int padding = 0; HasEndOfText(header); ++padding) {
    if (padding == 64) throw ConvertError("no padding keeps the byte 1Ah out of the MZ header");
    image.resize(image.size() + 16, 0);
    header = ExeHeader(image.size());
  }
  return header;
}

// The image, and the executable file too when wanted.
BuildResult Build(std::span<const uint8_t> input, const BuildOptions& given,
                  const ViewerCode& viewer, bool executable_wanted) {
  BuildResult result;
  // The document's bytes and options come from the art when it is one; the
  // title and the notice stay in the encoding they were given in.
  const Source source = SourceOf(input, given);
  const std::span<const uint8_t> text = source.text;
  BuildOptions options = given;
  options.title = source.options.title;
  // The document goes where it stays, after the template's room; the
  // template is laid over the front once the document is known to fit.
  std::vector<uint8_t> image(template_size);
  AppendDocumentText(image, text, source.options, viewer.code.size() + 32);
  const std::span<const uint8_t> document(image.data() + template_size,
                                          image.size() - template_size);

  const std::vector<uint8_t> title =
      Encode(Bytes(options.title), LineEncoding(options, true),
             ThrowAtFirstError(
                 [](size_t, size_t column) { return "title, column " + std::to_string(column); },
                 options.notes))
          .bytes;
  if (title.size() > screen_columns) {
    throw ConvertError("the title has " + std::to_string(title.size()) +
                       " columns; the title row has 80");
  }

  std::vector<std::vector<uint8_t>> notice;
  for (size_t n = 0; n < options.notice_lines.size(); ++n) {
    auto place = [n](size_t, size_t column) {
      return "notice line " + std::to_string(n + 1) + ", column " + std::to_string(column);
    };
    notice.push_back(Encode(Bytes(options.notice_lines[n]), LineEncoding(options, false),
                            ThrowAtFirstError(place))
                         .bytes);
  }

  // Each line starts at the document's start or after a line feed.
  std::vector<size_t> line_starts{0};
  for (const uint8_t* at = document.data(); at < document.data() + document.size();) {
    const void* found =
        std::memchr(at, '\n', static_cast<size_t>(document.data() + document.size() - at));
    if (found == nullptr) break;
    at = static_cast<const uint8_t*>(found) + 1;
    line_starts.push_back(static_cast<size_t>(at - document.data()));
  }
  const size_t line_count = line_starts.size();
  const size_t needed = document.size() + 2 * line_count;
  if (needed > document_room) {
    throw ConvertError("the document is too big: its text and line table take " +
                       std::to_string(needed) + " bytes, and " + std::to_string(document_room) +
                       " fit in the 64 KB segment");
  }

  const std::vector<uint8_t> head = ImageTemplate(viewer.data_template);
  std::copy(head.begin(), head.end(), image.begin());
  SetCodeParagraphs(image, viewer.code.size());
  const size_t kept = WriteBanner(image, notice);
  if (kept < notice.size()) {
    result.warnings.push_back("the banner has room for " + std::to_string(kept) + " of the " +
                              std::to_string(notice.size()) + " notice lines; the last " +
                              std::to_string(notice.size() - kept) + " are left out");
  }
  WriteTitle(image, title);

  const auto table_offset = static_cast<uint16_t>(layout::document_start + document.size());
  text::SetWordAt(image, ImageIndex(layout::document_length.offset),
                  static_cast<uint16_t>(document.size()));
  text::SetWordAt(image, ImageIndex(layout::line_count.offset), static_cast<uint16_t>(line_count));
  text::SetWordAt(image, ImageIndex(layout::line_table_offset.offset), table_offset);

  const size_t table_index = image.size();
  image.resize(table_index + 2 * line_count);
  for (size_t line = 0; line < line_count; ++line) {
    text::SetWordAt(image, table_index + 2 * line,
                    static_cast<uint16_t>(layout::document_start + line_starts[line]));
  }

  result.exe = AppendCode(image, viewer.code);
  if (executable_wanted) {
    result.exe.insert(result.exe.end(), image.begin(), image.end());
  } else {
    result.exe.clear();
  }
  result.image = std::move(image);
  return result;
}

}  // namespace

BuildResult BuildExecutable(std::span<const uint8_t> text, const BuildOptions& options) {
  return Build(text, options, BuiltInViewerCode(), true);
}

BuildResult BuildExecutable(std::span<const uint8_t> text, const BuildOptions& options,
                            const ViewerCode& viewer) {
  return Build(text, options, viewer, true);
}

std::vector<uint8_t> BuildImage(std::span<const uint8_t> text, const BuildOptions& options) {
  return Build(text, options, BuiltInViewerCode(), false).image;
}

std::vector<uint8_t> ViewedImage(std::span<const uint8_t> image) {
  const ViewerCode viewer = BuiltInViewerCode();
  std::vector<uint8_t> viewed = ImageTemplate(viewer.data_template);
  SetCodeParagraphs(viewed, viewer.code.size());
  for (const Area& area : converter_areas) {
    const auto from = image.begin() + static_cast<ptrdiff_t>(ImageIndex(area.offset));
    std::copy(from, from + area.size,
              viewed.begin() + static_cast<ptrdiff_t>(ImageIndex(area.offset)));
  }
  const size_t table_end = ImageWord(image, layout::line_table_offset.offset) +
                           2 * size_t{ImageWord(image, layout::line_count.offset)};
  viewed.insert(viewed.end(), image.begin() + static_cast<ptrdiff_t>(template_size),
                image.begin() + static_cast<ptrdiff_t>(table_end - layout::image_start));
  AppendCode(viewed, viewer.code);
  return viewed;
}

}  // namespace tildoc::convert
