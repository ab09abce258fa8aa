// The PC key table and the decoding of terminal input into PC keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/pc_keyboard.h"
#include "terminal/key_decoder.h"
#include "text/binary.h"

namespace tildoc::terminal {
namespace {

using bios::Key;

// Checks the lookup of PC keys by name or character, and the decoding of terminal bytes into such
// keys. Show writes each key as its ASCII code and scan code in hex, so a whole run of keys
// compares as one string. Two tables drive parameterized tests, and the single tests after them
// cover input that arrives in pieces, runaway sequences and added terminfo sequences. Feed appends
// the keys it is sure of to the caller's vector and holds what may still grow; Flush stands for
// the delay running out and settles what is held.
std::string Show(const std::vector<Key>& keys) {
  std::string shown;
  for (const Key& key : keys) {
    text::AppendHexDigits(shown, key.ascii, 2);
    shown += '/';
    text::AppendHexDigits(shown, key.scan, 2);
    shown += ' ';
  }
  return shown;
}

// Wrapping the key in a vector gives the same text as the other overload, trailing space included.
// The word "none" cannot be mistaken for a key, since each key is shown as hex digits with a
// slash.
std::string Show(std::optional<Key> key) {
  return key ? Show(std::vector<Key>{*key}) : std::string("none");
}

struct NamedCase {
  const char* name;
  // The trailing space has to be there, because Show puts one after every key, the last included.
  const char* expected;  // "AA/SS " or "none"
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NamedCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const NamedCase& c, std::ostream* out) { *out << c.name; }

class KeyByNameTest : public testing::TestWithParam<NamedCase> {};

TEST_P(KeyByNameTest, GivesTheBiosPair) {
  EXPECT_EQ(Show(keyboard::KeyByName(GetParam().name)), GetParam().expected) << GetParam().name;
}

// Each pair is the ASCII code and then the scan code: T and t share scan code 14 and differ in 54
// against 74. Case is ignored in names and prefixes but counts for a single letter. Keys without a
// character, such as F10 or Alt-S, have ASCII 00, so only the scan code tells them apart. Keypad
// names mean digits, and Shift turns them into the cursor keys: Kp8 with Shift gives 00/48, the
// same as Up, while Kp5 has no such key.
INSTANTIATE_TEST_SUITE_P(
    UsKeyboard, KeyByNameTest,
    testing::Values(
        NamedCase{"T", "54/14 "}, NamedCase{"t", "74/14 "}, NamedCase{"Ctrl-S", "13/1F "},
        NamedCase{"Alt-S", "00/1F "}, NamedCase{"F10", "00/44 "}, NamedCase{"Shift-F1", "00/54 "},
        NamedCase{"Esc", "1B/01 "}, NamedCase{"Enter", "0D/1C "}, NamedCase{"Up", "00/48 "},
        NamedCase{"Down", "00/50 "}, NamedCase{"Left", "00/4B "}, NamedCase{"Right", "00/4D "},
        NamedCase{"Home", "00/47 "}, NamedCase{"End", "00/4F "}, NamedCase{"PgUp", "00/49 "},
        NamedCase{"PgDn", "00/51 "}, NamedCase{"Ins", "00/52 "}, NamedCase{"Del", "00/53 "},
        NamedCase{"Backspace", "08/0E "}, NamedCase{"Tab", "09/0F "}, NamedCase{"Space", "20/39 "},
        NamedCase{"F1", "00/3B "}, NamedCase{"F9", "00/43 "}, NamedCase{"F11", "00/85 "},
        NamedCase{"F12", "00/86 "}, NamedCase{"Shift-F10", "00/5D "},
        NamedCase{"Shift-F12", "00/88 "}, NamedCase{"Ctrl-F1", "00/5E "},
        NamedCase{"Alt-F10", "00/71 "}, NamedCase{"Alt-U", "00/16 "}, NamedCase{"Ctrl-A", "01/1E "},
        NamedCase{"Ctrl-Z", "1A/2C "}, NamedCase{"Alt-1", "00/78 "}, NamedCase{"Alt-0", "00/81 "},
        NamedCase{"Alt-=", "00/83 "}, NamedCase{"Ctrl-Left", "00/73 "},
        NamedCase{"Ctrl-PgDn", "00/76 "}, NamedCase{"Shift-Tab", "00/0F "},
        NamedCase{"Ctrl-Enter", "0A/1C "}, NamedCase{"Kp7", "37/47 "}, NamedCase{"Kp0", "30/52 "},
        NamedCase{"KpDot", "2E/53 "}, NamedCase{"Shift-Kp8", "00/48 "},
        NamedCase{"Shift-a", "41/1E "}, NamedCase{"Shift-1", "21/02 "}, NamedCase{"!", "21/02 "},
        NamedCase{"~", "7E/29 "}, NamedCase{"Ctrl-[", "1B/1A "}, NamedCase{"Ctrl-2", "00/03 "},
        // Names are matched without regard to case, prefixes included.
        NamedCase{"esc", "1B/01 "}, NamedCase{"alt-s", "00/1F "}, NamedCase{"CTRL-s", "13/1F "},
        NamedCase{"shift-f1", "00/54 "},
        // Combinations the keyboard BIOS drops, and no keys at all.
        NamedCase{"Alt-Up", "none"}, NamedCase{"Ctrl-Ins", "none"}, NamedCase{"Alt-Enter", "none"},
        NamedCase{"Ctrl-1", "none"}, NamedCase{"Alt-[", "none"}, NamedCase{"Bogus", "none"},
        NamedCase{"", "none"}, NamedCase{"Shift-", "none"}, NamedCase{"Kp5", "35/4C "},
        NamedCase{"Shift-Kp5", "none"}));

TEST(PcKeyboard, EveryPrintableCharacterHasItsKey) {
  for (int c = 0x20; c < 0x7F; ++c) {
    const std::optional<Key> key = keyboard::CharacterKey(static_cast<uint8_t>(c));
    // The checks after this one dereference the key, so a missing one has to end the test here.
    ASSERT_TRUE(key.has_value()) << c;
    EXPECT_EQ(key->ascii, c);
    EXPECT_NE(key->scan, 0) << c;
  }
  // 0x7F lies just past the last printable character. 0x0D belongs to a real key, but that key is
  // found by the name Enter and not as a character.
  EXPECT_FALSE(keyboard::CharacterKey(0x7F).has_value());
  EXPECT_FALSE(keyboard::CharacterKey(0x0D).has_value());
}

TEST(PcKeyboard, BothCasesOfALetterShareTheScanCode) {
  for (int c = 'a'; c <= 'z'; ++c) {
    EXPECT_EQ(keyboard::ScanCodeOf(static_cast<uint8_t>(c)),
              keyboard::ScanCodeOf(static_cast<uint8_t>(c - 'a' + 'A')));
    // Ctrl gives a letter its place in the alphabet: s is the 19th letter, hence 0x13.
    EXPECT_EQ(keyboard::CtrlKey(static_cast<uint8_t>(c))->ascii, c - 'a' + 1);
    // With Alt the ASCII code is 0 for every letter, which leaves the scan code alone to say which
    // one was pressed.
    EXPECT_EQ(keyboard::AltKey(static_cast<uint8_t>(c))->ascii, 0);
  }
}

struct DecodeCase {
  const char* label;
  // A std::string rather than a C string, because the Ctrl-@ case is a single zero byte. A hex
  // escape takes in all hex digits that follow it, so the table splits literals where the next
  // character is a digit or one of the letters a to f.
  std::string bytes;
  // Empty where the bytes must be swallowed without giving a key.
  const char* expected;  // the keys, "AA/SS " each
};

void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.label; }

class KeyDecoderTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(KeyDecoderTest, DecodesAllOfIt) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  decoder.Feed(GetParam().bytes, keys);
  // A lone Esc or an unfinished sequence is still held after Feed. Flush has to settle it, and the
  // check on holding() below shows that nothing stays behind.
  decoder.Flush(keys);
  EXPECT_EQ(Show(keys), GetParam().expected) << GetParam().label;
  EXPECT_FALSE(decoder.holding());
}

// The number after the semicolon is 1 plus a sum of 1 for Shift, 2 for Alt and 4 for Ctrl: in ESC
// [ 21 ; 2 ~ the 21 is F10 and the 2 is Shift, giving 00/5D. UTF-8 characters become their code
// page 437 byte with scan code 0, so C3 A9, which is U+00E9, gives 82/00. Esc before a plain
// character means Alt. An unfinished Esc O therefore ends as Alt-O, while an unfinished Esc [
// gives nothing, just as Alt-[ has no key in the name table.
INSTANTIATE_TEST_SUITE_P(
    CommonTerminals, KeyDecoderTest,
    testing::Values(
        DecodeCase{"letter", "a", "61/1E "}, DecodeCase{"capital", "A", "41/1E "},
        DecodeCase{"digits", "19", "31/02 39/0A "}, DecodeCase{"space", " ", "20/39 "},
        DecodeCase{"Ctrl-S", "\x13", "13/1F "}, DecodeCase{"Ctrl-C", "\x03", "03/2E "},
        DecodeCase{"Ctrl-Q", "\x11", "11/10 "}, DecodeCase{"Enter", "\r", "0D/1C "},
        DecodeCase{"Ctrl-J", "\n", "0A/24 "}, DecodeCase{"Tab", "\t", "09/0F "},
        DecodeCase{"Backspace DEL", "\x7F", "08/0E "}, DecodeCase{"Backspace BS", "\x08", "08/0E "},
        DecodeCase{"Ctrl-@", std::string(1, '\0'), "00/03 "},
        DecodeCase{"Ctrl-]", "\x1D", "1D/1B "}, DecodeCase{"lone Esc", "\x1B", "1B/01 "},
        DecodeCase{"Up CSI", "\x1B[A", "00/48 "}, DecodeCase{"Up SS3", "\x1BOA", "00/48 "},
        DecodeCase{"Down CSI", "\x1B[B", "00/50 "}, DecodeCase{"Down SS3", "\x1BOB", "00/50 "},
        DecodeCase{"Right", "\x1B[C", "00/4D "}, DecodeCase{"Left", "\x1BOD", "00/4B "},
        DecodeCase{"Home CSI H", "\x1B[H", "00/47 "}, DecodeCase{"Home SS3 H", "\x1BOH", "00/47 "},
        DecodeCase{"Home VT220", "\x1B[1~", "00/47 "}, DecodeCase{"Home rxvt", "\x1B[7~", "00/47 "},
        DecodeCase{"End CSI F", "\x1B[F", "00/4F "}, DecodeCase{"End SS3 F", "\x1BOF", "00/4F "},
        DecodeCase{"End VT220", "\x1B[4~", "00/4F "}, DecodeCase{"End rxvt", "\x1B[8~", "00/4F "},
        DecodeCase{"PgUp", "\x1B[5~", "00/49 "}, DecodeCase{"PgDn", "\x1B[6~", "00/51 "},
        DecodeCase{"Ins", "\x1B[2~", "00/52 "}, DecodeCase{"Del", "\x1B[3~", "00/53 "},
        DecodeCase{"F1 SS3", "\x1BOP", "00/3B "}, DecodeCase{"F1 VT220", "\x1B[11~", "00/3B "},
        DecodeCase{"F1 console", "\x1B[[A", "00/3B "}, DecodeCase{"F4 SS3", "\x1BOS", "00/3E "},
        DecodeCase{"F5", "\x1B[15~", "00/3F "}, DecodeCase{"F5 console", "\x1B[[E", "00/3F "},
        DecodeCase{"F6", "\x1B[17~", "00/40 "}, DecodeCase{"F10", "\x1B[21~", "00/44 "},
        DecodeCase{"F11", "\x1B[23~", "00/85 "}, DecodeCase{"F12", "\x1B[24~", "00/86 "},
        DecodeCase{"Shift-F1 xterm", "\x1B[1;2P", "00/54 "},
        DecodeCase{"Shift-F1 old xterm", "\x1BO2P", "00/54 "},
        DecodeCase{"Shift-F5", "\x1B[15;2~", "00/58 "},
        DecodeCase{"Shift-F10", "\x1B[21;2~", "00/5D "},
        DecodeCase{"Shift-F3 rxvt", "\x1B[25~", "00/56 "},
        DecodeCase{"Shift-F10 rxvt", "\x1B[34~", "00/5D "},
        DecodeCase{"Shift-F4 rxvt $", "\x1B[14$", "00/57 "},
        DecodeCase{"Ctrl-F1 rxvt ^", "\x1B[11^", "00/5E "},
        DecodeCase{"Ctrl-F1 xterm", "\x1B[1;5P", "00/5E "},
        DecodeCase{"Alt-F2", "\x1B[1;3Q", "00/69 "}, DecodeCase{"Ctrl-Left", "\x1B[1;5D", "00/73 "},
        DecodeCase{"Shift-Up", "\x1B[1;2A", "00/48 "},
        DecodeCase{"Ctrl-Home", "\x1B[1;5H", "00/77 "},
        DecodeCase{"Ctrl-PgUp", "\x1B[5;5~", "00/84 "},
        DecodeCase{"Alt-Up is dropped", "\x1B[1;3A", ""},
        DecodeCase{"Shift-Tab", "\x1B[Z", "00/0F "},
        DecodeCase{"rxvt Shift-Up", "\x1B[a", "00/48 "},
        DecodeCase{"rxvt Ctrl-Left", "\x1BOd", "00/73 "},
        DecodeCase{"Alt-s Esc prefix", "\x1Bs", "00/1F "},
        DecodeCase{"Alt-S Esc prefix", "\x1BS", "00/1F "},
        DecodeCase{"Alt-1 Esc prefix",
                   "\x1B"
                   "1",
                   "00/78 "},
        DecodeCase{"modifyOtherKeys Ctrl-S", "\x1B[27;5;115~", "13/1F "},
        DecodeCase{"CSI u Alt-s", "\x1B[115;3u", "00/1F "},
        DecodeCase{"keypad 0", "\x1BOp", "30/52 "}, DecodeCase{"keypad 8", "\x1BOx", "38/48 "},
        DecodeCase{"keypad dot", "\x1BOn", "2E/53 "},
        DecodeCase{"keypad Enter", "\x1BOM", "0D/1C "},
        DecodeCase{"keypad minus", "\x1BOm", "2D/4A "},
        DecodeCase{"UTF-8 e acute", "\xC3\xA9", "82/00 "},
        DecodeCase{"UTF-8 smiley", "\xE2\x98\xBA", "01/00 "},
        DecodeCase{"UTF-8 not in code page 437", "\xE2\x82\xAC", ""},
        DecodeCase{"overlong UTF-8 is no key", "\xE0\x81\x81", ""},
        DecodeCase{"broken UTF-8 keeps the key after it",
                   "\xE2\x82"
                   "a",
                   "61/1E "},
        DecodeCase{"stray continuation byte",
                   "\x80"
                   "a",
                   "61/1E "},
        DecodeCase{"several keys", "ab\x1B[Bc", "61/1E 62/30 00/50 63/2E "},
        DecodeCase{"Esc before Enter", "\x1B\r", "1B/01 0D/1C "},
        DecodeCase{"two Escs", "\x1B\x1B", "1B/01 1B/01 "},
        DecodeCase{"Esc before an arrow", "\x1B\x1B[A", "1B/01 00/48 "},
        DecodeCase{"device attributes reply",
                   "\x1B[?1;2c"
                   "x",
                   "78/2D "},
        DecodeCase{"SGR mouse report",
                   "\x1B[<0;10;5M"
                   "x",
                   "78/2D "},
        DecodeCase{"focus in",
                   "\x1B[I"
                   "x",
                   "78/2D "},
        DecodeCase{"unknown numbered key",
                   "\x1B[99~"
                   "x",
                   "78/2D "},
        DecodeCase{"broken sequence", "\x1B[1\x01", "01/1E "},
        DecodeCase{"Esc [ alone at the delay", "\x1B[", ""},
        DecodeCase{"Esc O alone at the delay", "\x1BO", "00/18 "},
        DecodeCase{"huge number",
                   "\x1B[" + std::string(40, '1') +
                       "~"
                       "x",
                   "78/2D "}));

TEST(KeyDecoder, HoldsASequenceSplitAcrossReads) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  decoder.Feed("\x1B", keys);
  // One Esc byte may be the key itself or the start of a sequence, so the decoder must say that it
  // is waiting.
  EXPECT_TRUE(decoder.holding());
  decoder.Feed("[", keys);
  EXPECT_TRUE(decoder.holding());
  decoder.Feed("6", keys);
  // The digit 6 alone does not name a key; only the final ~ makes the sequence PgDn.
  EXPECT_TRUE(keys.empty());
  decoder.Feed("~", keys);
  EXPECT_EQ(Show(keys), "00/51 ");
  EXPECT_FALSE(decoder.holding());
}

TEST(KeyDecoder, LoneEscWaitsForTheDelay) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  decoder.Feed("\x1B", keys);
  // Feed must not report Esc by itself, or the first byte of an arrow key that arrives in pieces
  // would be taken for the Esc key.
  EXPECT_TRUE(keys.empty());
  decoder.Flush(keys);
  EXPECT_EQ(Show(keys), "1B/01 ");
}

TEST(KeyDecoder, HoldsAnUnfinishedUtf8Character) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  // These are two of the three bytes of U+2591, a shade character that code page 437 has at B0.
  decoder.Feed("\xE2\x96", keys);
  EXPECT_TRUE(decoder.holding());
  decoder.Feed("\x91", keys);
  EXPECT_EQ(Show(keys), "B0/00 ");
}

TEST(KeyDecoder, DropsARunawaySequence) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  decoder.Feed("\x1B[" + std::string(40, '1'), keys);
  // The decoder has given up on the sequence and holds nothing a delay could settle, yet it still
  // has to discard bytes up to the final one. That is why the ~ fed next gives no key and the A
  // does.
  EXPECT_FALSE(decoder.holding());
  decoder.Feed("~A", keys);
  EXPECT_EQ(Show(keys), "41/1E ");
}

// However the bytes of a runaway sequence arrive, it is dropped up to its
// final byte; a byte that cannot be part of it ends it and is read anew.
TEST(KeyDecoder, DropsARunawaySequenceTheSameInPieces) {
  // The second case ends its sequence with x, a valid final byte, so only y is left as a key. In
  // the third, byte 01 cannot belong to a sequence, so it breaks it off and is itself read as
  // Ctrl-A.
  const struct {
    std::string typed;
    std::string keys;
  } cases[] = {
      {"\x1B[" + std::string(40, '1') + "~x", "78/2D "},
      {"\x1B[,,,,,," + std::string(40, '$') + "xy", "79/15 "},
      {"\x1B[" + std::string(20, '1') + std::string(20, ' ') + "\x01x", "01/1E 78/2D "},
  };
  // Both decoders are held to the same expected keys, one fed in a single call and one byte by
  // byte, so the result may not depend on where the reads happen to split the input.
  for (const auto& c : cases) {
    KeyDecoder whole;
    KeyDecoder bytes;
    std::vector<Key> from_whole;
    std::vector<Key> from_bytes;
    whole.Feed(c.typed, from_whole);
    whole.Flush(from_whole);
    for (char byte : c.typed) bytes.Feed(std::string(1, byte), from_bytes);
    bytes.Flush(from_bytes);
    EXPECT_EQ(Show(from_whole), c.keys) << c.typed;
    EXPECT_EQ(Show(from_bytes), c.keys) << c.typed;
  }
}

TEST(KeyDecoder, TerminfoSequencesWin) {
  KeyDecoder decoder;
  // A terminal whose F13 is its Shift-F1, as the Linux console's entry says.
  decoder.AddSequence("\x1B[25~", *keyboard::KeyByName("Shift-F1"));
  decoder.AddSequence("\x1B[@", *keyboard::KeyByName("Ins"));
  std::vector<Key> keys;
  // The decoder table reads ESC [ 25 ~ as Shift-F3, 00/56, so 00/54 proves that the added sequence
  // replaced it. ESC [ 26 ~ was not added and keeps its built-in meaning, Shift-F4.
  decoder.Feed("\x1B[25~\x1B[@\x1B[26~", keys);
  EXPECT_EQ(Show(keys), "00/54 00/52 00/57 ");
}

TEST(KeyDecoder, TerminfoSequenceLongerThanABuiltInOneIsAwaited) {
  KeyDecoder decoder;
  // ESC O A is already Up, so the added sequence has a complete built-in one as its beginning.
  decoder.AddSequence("\x1BOAx", *keyboard::KeyByName("F3"));
  std::vector<Key> keys;
  decoder.Feed("\x1BOA", keys);
  // Up may not be reported yet, because an x could still turn it into F3.
  EXPECT_TRUE(keys.empty());
  decoder.Feed("x", keys);
  EXPECT_EQ(Show(keys), "00/3D ");
  decoder.Feed("\x1BOA", keys);
  // When no x follows, Flush falls back to the shorter sequence. The vector still holds the F3
  // from before, so both keys are expected.
  decoder.Flush(keys);
  EXPECT_EQ(Show(keys), "00/3D 00/48 ");
}

TEST(KeyDecoder, MetaModeReadsTheEighthBitAsAlt) {
  // A decoder built without this argument reads such high bytes as UTF-8, as the table above
  // shows.
  KeyDecoder decoder(KeyDecoder::HighBytes::Meta);
  std::vector<Key> keys;
  // Without the top bit, 0x80, these bytes are 73, 53 and 31 in hex: s, S and 1.
  decoder.Feed("\xF3\xD3\xB1", keys);  // Alt-s, Alt-S, Alt-1
  EXPECT_EQ(Show(keys), "00/1F 00/1F 00/78 ");
}

TEST(KeyDecoder, EveryByteAloneGivesAtMostOneKeyAndNeverHangs) {
  for (int byte = 0; byte < 0x80; ++byte) {
    // A fresh decoder for each byte keeps an Esc from joining the byte after it.
    KeyDecoder decoder;
    std::vector<Key> keys;
    const std::string bytes(1, static_cast<char>(byte));
    decoder.Feed(bytes, keys);
    decoder.Flush(keys);
    // Exactly one key is demanded, not merely at most one. The loop stops before 0x80 because a
    // high byte is only part of a UTF-8 character and gives no key alone.
    EXPECT_EQ(keys.size(), 1u) << byte;
    EXPECT_FALSE(decoder.holding()) << byte;
  }
}

}  // namespace
}  // namespace tildoc::terminal
