// The terminal's key decoder on any bytes. However the bytes arrive (all at
// once, in random pieces, one by one) the keys must be the same.
//
// Input: a mode byte (bit 0: high bytes are Alt), up to three sequences of
// the terminal's own with their keys, the bytes typed, then the sizes of the
// pieces.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"
#include "terminal/key_decoder.h"

using namespace tildoc;

namespace {

std::string Describe(const std::vector<bios::Key>& keys) {
  std::string text;
  for (const bios::Key& key : keys) {
    char pair[12];
    std::snprintf(pair, sizeof pair, " %02X:%02X", key.ascii, key.scan);
    text += pair;
  }
  return text;
}

bool Same(const std::vector<bios::Key>& a, const std::vector<bios::Key>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].ascii != b[i].ascii || a[i].scan != b[i].scan) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  auto high_bytes = (input.ConsumeIntegral<uint8_t>() & 1) != 0
                        ? terminal::KeyDecoder::HighBytes::Meta
                        : terminal::KeyDecoder::HighBytes::Utf8;
  terminal::KeyDecoder whole(high_bytes);
  terminal::KeyDecoder pieces(high_bytes);
  terminal::KeyDecoder bytes(high_bytes);
  int sequences = input.ConsumeIntegralInRange(0, 3);
  for (int i = 0; i < sequences; ++i) {
    std::string sequence = input.ConsumeRandomLengthString(8);
    bios::Key key{input.ConsumeIntegral<uint8_t>(), input.ConsumeIntegral<uint8_t>()};
    whole.AddSequence(sequence, key);
    pieces.AddSequence(sequence, key);
    bytes.AddSequence(sequence, key);
  }
  std::string typed = input.ConsumeRandomLengthString(1024);

  std::vector<bios::Key> from_whole, from_pieces, from_bytes;
  whole.Feed(typed, from_whole);
  whole.Flush(from_whole);
  for (size_t at = 0; at < typed.size();) {
    size_t length = input.ConsumeIntegralInRange<size_t>(1, 16);
    pieces.Feed(std::string_view(typed).substr(at, length), from_pieces);
    at += length;
  }
  pieces.Flush(from_pieces);
  for (char byte : typed) bytes.Feed(std::string_view(&byte, 1), from_bytes);
  bytes.Flush(from_bytes);

  if (whole.holding() || pieces.holding() || bytes.holding()) {
    fuzz::Fail("the decoder holds bytes after the escape delay");
  }
  if (!Same(from_pieces, from_whole) || !Same(from_bytes, from_whole)) {
    fuzz::Fail("the keys depend on how the bytes arrive: whole" + Describe(from_whole) +
               "; in pieces" + Describe(from_pieces) + "; byte by byte" + Describe(from_bytes));
  }
  return 0;
}
