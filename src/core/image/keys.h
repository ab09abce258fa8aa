// The keys as the keyboard BIOS reports them, named once: the scan codes the
// viewer acts on, the scan_table the image carries with the handler each
// byte selects, the function keys' mark digits and the auto-scroll codes.
#pragma once

#include <stdint.h>

#include "core/image/layout.h"

namespace tildoc {

namespace scan {
inline constexpr uint8_t escape = 0x01;
inline constexpr uint8_t t = 0x14;
inline constexpr uint8_t u = 0x16;
inline constexpr uint8_t s = 0x1F;
inline constexpr uint8_t f = 0x21;
inline constexpr uint8_t c = 0x2E;
inline constexpr uint8_t n = 0x31;
inline constexpr uint8_t f1 = 0x3B;
inline constexpr uint8_t f10 = 0x44;
inline constexpr uint8_t home = 0x47;
inline constexpr uint8_t up = 0x48;
inline constexpr uint8_t page_up = 0x49;
inline constexpr uint8_t left = 0x4B;
inline constexpr uint8_t keypad_5 = 0x4C;
inline constexpr uint8_t right = 0x4D;
inline constexpr uint8_t end = 0x4F;
inline constexpr uint8_t down = 0x50;
inline constexpr uint8_t page_down = 0x51;
inline constexpr uint8_t ins = 0x52;
inline constexpr uint8_t del = 0x53;
}  // namespace scan

// The characters of the keys that go by their ASCII code.
namespace ascii {
inline constexpr uint8_t backspace = 0x08;
inline constexpr uint8_t enter = 0x0D;
inline constexpr uint8_t escape = 0x1B;
}  // namespace ascii

// What Left and Right move the view by, and the farthest they take it.
inline constexpr int32_t sideways_step = 20;
inline constexpr int32_t most_column_offset = 1020;

// Handler numbers of the key dispatch, in scan_table order plus the anchor jump.
namespace handler {
inline constexpr uint8_t anchor = 0;
inline constexpr uint8_t left = 1;
inline constexpr uint8_t right = 2;
inline constexpr uint8_t home = 3;
inline constexpr uint8_t end = 4;
inline constexpr uint8_t escape = 5;
inline constexpr uint8_t page_up = 6;
inline constexpr uint8_t page_down = 7;
inline constexpr uint8_t down = 8;
inline constexpr uint8_t up = 9;
inline constexpr uint8_t write = 10;
inline constexpr uint8_t find = 11;
inline constexpr uint8_t continue_find = 12;
inline constexpr uint8_t go_to_line = 13;
inline constexpr uint8_t autoscroll_forward = 14;
inline constexpr uint8_t autoscroll_backward = 15;
}  // namespace handler

struct ScanTableEntry {
  uint8_t handler;
  uint8_t scan;
};

// The scan_table's bytes in order; the dispatch takes byte p to handler p + 1.
inline constexpr ScanTableEntry scan_table_entries[] = {
    {handler::left, scan::left},
    {handler::right, scan::right},
    {handler::home, scan::home},
    {handler::end, scan::end},
    {handler::escape, scan::escape},
    {handler::page_up, scan::page_up},
    {handler::page_down, scan::page_down},
    {handler::down, scan::down},
    {handler::up, scan::up},
    {handler::write, scan::t},
    {handler::find, scan::f},
    {handler::continue_find, scan::c},
    {handler::go_to_line, scan::n},
    {handler::autoscroll_forward, scan::s},
    {handler::autoscroll_backward, scan::u},
};

constexpr bool ScanTableInHandlerOrder() {
  uint8_t expected = 1;
  for (const ScanTableEntry& entry : scan_table_entries) {
    if (entry.handler != expected) return false;
    ++expected;
  }
  return true;
}
static_assert(sizeof(scan_table_entries) / sizeof(scan_table_entries[0]) ==
              layout::scan_table.size);
static_assert(ScanTableInHandlerOrder());

// F1 to F9 jump to the marks 1 to 9, F10 to the mark 0.
constexpr bool IsMarkKey(uint8_t code) { return code >= scan::f1 && code <= scan::f10; }
constexpr uint8_t MarkDigit(uint8_t code) {
  uint8_t digit = static_cast<uint8_t>(code - (scan::f1 - '1'));
  if (digit == '9' + 1) digit = '0';
  return digit;
}
static_assert(MarkDigit(scan::f1) == '1' && MarkDigit(scan::f1 + 8) == '9' &&
              MarkDigit(scan::f10) == '0');
// The number n of the Fn key that jumps to a mark digit.
constexpr int MarkKeyNumber(uint8_t digit) { return digit == '0' ? 10 : digit - '0'; }

// What a page's command leaves in autoscroll_request for the main loop's
// next pass; a running auto-scroll leaves its own direction's code there.
namespace autoscroll {
inline constexpr uint8_t none = 0x00;
inline constexpr uint8_t forward = 0x01;
inline constexpr uint8_t backward = 0xFF;
inline constexpr uint8_t go_home = 0xFE;
}  // namespace autoscroll

}  // namespace tildoc
