// A small random document with markup and a random key script, run on the
// host core and as the DOS program on the emulated CPU: both must leave the
// same screen, attributes, cursor, exit code, segment and DOS requests.
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "convert/build.h"
#include "harness.h"

using namespace tildoc;

namespace {

// Text, markup escapes and characters that the document's code page has.
constexpr std::array<const char*, 32> text_pieces{"Line",
                                                  "word",
                                                  " ",
                                                  "   ",
                                                  "\t",
                                                  "~~",
                                                  "~{",
                                                  "~",
                                                  "{",
                                                  "}",
                                                  "~#1",
                                                  "~#5",
                                                  "~#9",
                                                  "~#",
                                                  "~1E",
                                                  "~70",
                                                  "~4F",
                                                  "~0",
                                                  "~F",
                                                  "~7~",
                                                  "#",
                                                  "\xC3\xA9",
                                                  "\xE2\x96\x91",
                                                  "\xE2\x94\x80",
                                                  "\xC3\x9F",
                                                  "\xE2\x96\x88",
                                                  "\xC2\xA0",
                                                  "x",
                                                  "0",
                                                  "Z",
                                                  "\r",
                                                  "0123456789012345678901234567890123456789"};

// Embedded commands, with what some of them read after them.
constexpr std::array<const char*, 32> command_pieces{
    "~/U",       "~/D", "~/T",      "~/S",      "~/B",          "~/Z",  "~/Q",       "~/O",
    "~/N",       "~/P", "~/R",      "~/W",      "~/X{echo hi}", "~/X{", "~/H{Head}", "~/H{",
    "~/F{Foot}", "~/F", "~/{word}", "~/{Line}", "~/{",          "~/1",  "~/5",       "~/9",
    "~/",        "~/~", "~/U~/D",   "~/S~/Z",   "~0F~/H{~1Ex}", "~/#",  "~/Y",       "~/W~/W"};

// Documents of every kind: from plain text to one command after another (most
// of those loop, and each costs the DOS program a second or more).
std::string RandomDocument(FuzzedDataProvider& data) {
  // How many of the 256 values of kind select a command piece: 0 gives plain text, 8 one piece in
  // 32, 160 five pieces in 8. One share holds for the whole document.
  static constexpr std::array<uint8_t, 4> command_shares{0, 8, 48, 160};  // of 256
  uint8_t commands = command_shares[data.ConsumeIntegralInRange<size_t>(0, 3)];
  std::string text;
  // Once the input has run out, each Consume call returns its lower bound. An input with nothing
  // left by here therefore gives lines = 1, the loop is not entered and the document is empty.
  int lines = data.ConsumeIntegralInRange(1, 60);
  for (int line = 0; line < lines && data.remaining_bytes() > 0; ++line) {
    int count = data.ConsumeIntegralInRange(0, 12);
    // There is no check for remaining bytes here, because count is at most 12. When the input ends
    // mid-line, choice and kind are both 0, so the rest of the line repeats "Line" if commands is
    // 0 and "~/U" otherwise.
    for (int i = 0; i < count; ++i) {
      uint8_t choice = data.ConsumeIntegral<uint8_t>();
      uint8_t kind = data.ConsumeIntegral<uint8_t>();
      if (kind < commands) {
        // Both tables have 32 entries, which divides 256 and also the 224 values left to the text
        // pieces below, so the entries of a table are equally likely. Changing a table's size
        // skews this and gives saved inputs another meaning.
        text += command_pieces[choice % command_pieces.size()];
      } else if (choice < 224) {
        text += text_pieces[choice % text_pieces.size()];
      } else {
        // Any printable character.
        text += static_cast<char>(0x20 + data.ConsumeIntegralInRange(0, 0x5E));
      }
    }
    // Pieces are joined without separators, so neighbours can form markup that neither holds
    // alone: "~" followed by "#1" cannot come from one draw, but "~" then "{" reads as "~{".
    text += '\n';
  }
  return text;
}

// Makes a document printable on one line of a report: bytes outside 20h to 7Eh, and the backslash
// itself, become \xNN. A line feed turns into \x0A and a backslash into \x5C, so an escape cannot
// be confused with the document's own text.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char character : text) {
    // Without the unsigned type, a byte such as C3h could be negative where char is signed, and
    // %02X would print it as FFFFFFC3, which does not fit hex.
    auto c = static_cast<unsigned char>(character);
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace

// The input is spent in a fixed order: mode, title, tabs, key script, then the document, which
// draws on what remains. Reordering these calls would make saved inputs decode to other cases.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  constexpr std::array<uint8_t, 3> modes{3, 7, 2};
  uint8_t mode = modes[input.ConsumeIntegralInRange<size_t>(0, modes.size() - 1)];
  convert::BuildOptions options;
  options.title = input.ConsumeBool() ? "Fuzz" : "";
  options.tabs = input.ConsumeIntegralInRange(0, 9);
  std::string keys = fuzz::RandomKeyScript(input, 16, fuzz::Keys::All);
  std::string document = RandomDocument(input);

  convert::BuildResult built;
  try {
    built = convert::BuildExecutable(
        {reinterpret_cast<const uint8_t*>(document.data()), document.size()}, options);
  } catch (const convert::ConvertError&) {
    // A refusal by the converter is an accepted outcome, not a finding: there is no image to run.
    return 0;
  }
  // To look at an input: TILDOC_FUZZ_SHOW=1 differential_fuzz FILE.
  static const bool show = std::getenv("TILDOC_FUZZ_SHOW") != nullptr;
  // Only the variable's presence counts, so TILDOC_FUZZ_SHOW=0 turns this on too. It is printed
  // before the runs, so the input is visible even when RunViewer aborts.
  if (show) {
    std::fprintf(stderr, "document: \"%s\"\nkeys: %s\nmode %d, tabs %d, title \"%s\"\n",
                 Escaped(document).c_str(), keys.c_str(), mode, options.tabs,
                 options.title.c_str());
  }
  auto start = std::chrono::steady_clock::now();
  // Both runs get the same image, keys and mode, so the viewer is the only thing that differs. The
  // host core needs no executable, hence the empty span.
  test::RunResult host = fuzz::RunViewer(fuzz::Viewer::Host, built.image, {}, keys, mode);
  auto host_end = std::chrono::steady_clock::now();
  test::RunResult dos = fuzz::RunViewer(fuzz::Viewer::Dos, built.image, built.exe, keys, mode);
  if (show) {
    auto dos_end = std::chrono::steady_clock::now();
    using std::chrono::milliseconds;
    std::fprintf(
        stderr, "host core %lld ms, DOS program %lld ms\n",
        static_cast<long long>(std::chrono::duration_cast<milliseconds>(host_end - start).count()),
        static_cast<long long>(
            std::chrono::duration_cast<milliseconds>(dos_end - host_end).count()));
  }
  std::string differences = test::Differences(host, dos);
  // Reaching this point means that both runs ended normally, since RunViewer reports its own
  // failures through Fail. The message repeats everything that was derived from the input, so the
  // case can be rebuilt without decoding the raw bytes.
  if (!differences.empty()) {
    fuzz::Fail("the host core and the DOS program disagree:\n" + differences + "document: \"" +
               Escaped(document) + "\"\nkeys: " + keys + "\nmode " + std::to_string(mode) +
               ", tabs " + std::to_string(options.tabs) + ", title \"" + options.title + "\"");
  }
  return 0;
}
