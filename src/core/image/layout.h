// The program image: every fixed place of the one 64 KiB segment, named once.
// All values are segment offsets; the image itself starts at 0100h, after the PSP.
#pragma once

#include <stdint.h>

namespace tildoc {

struct ByteField {
  uint16_t offset;
};
struct WordField {
  uint16_t offset;
};
struct Area {
  uint16_t offset;
  uint16_t size;
  constexpr uint16_t end() const { return static_cast<uint16_t>(offset + size); }
};
// An InputField: a capacity byte, that many text cells and one spare NUL byte.
struct FieldArea {
  uint16_t offset;
  uint8_t capacity;
  constexpr uint16_t cells() const { return static_cast<uint16_t>(offset + 1); }
  constexpr uint16_t end() const { return static_cast<uint16_t>(offset + 2 + capacity); }
};

namespace layout {

inline constexpr uint16_t image_start = 0x0100;
inline constexpr Area startup_code{0x0100, 14};
inline constexpr Area banner{0x010E, 389};
inline constexpr uint16_t banner_end_byte = 0x0292;  // holds 1Ah
inline constexpr Area press_any_key_message{0x0293, 35};
inline constexpr Area wrong_mode_message{0x02B6, 41};
inline constexpr WordField video_segment{0x02DF};
inline constexpr WordField status_port{0x02E1};
inline constexpr WordField video_offset{0x02E3};
inline constexpr ByteField autoscroll_request{0x02E5};  // an autoscroll:: code
inline constexpr ByteField quit_request{0x02E6};
inline constexpr ByteField output_hidden{0x02E7};
inline constexpr ByteField pending_anchor{0x02E8};
inline constexpr ByteField reserved_flag{0x02E9};
inline constexpr ByteField key_lock{0x02EA};
inline constexpr ByteField direct_video{0x02EB};
// The viewer's own region: the main routine's entry at its start, and the
// DOS program's constants and variables.
inline constexpr Area viewer_region{0x02EC, 0x0F50 - 0x02EC};
inline constexpr uint16_t main_routine = 0x02EC;
// The items of the viewer region that every build keeps at a fixed place, at
// its very end, where the DOS program's link leaves room.
inline constexpr uint16_t fixed_viewer_items = 0x0F08;
// For each count k of search text bytes matched so far (1 to search_length
// - 1), how many of them still match when the next byte does not: the
// longest part of those k bytes that both begins and ends them. With it a
// search reads each byte of the document once, whatever the text.
inline constexpr Area search_fallback{0x0F08, 64};
// The loop watch: the view (top_line, column_offset) at the last checkpoint,
// and how many continuations of commands (and go-home and anchor requests)
// have been taken since the program last read a key. The checkpoint moves to
// the view of each continuation whose count is a power of two; a view equal
// to it means the document came back to where it was: the count becomes
// loop_found and stays so until a key is read. A host reads it to see a
// document that redraws itself without end.
inline constexpr WordField loop_checkpoint_top{0x0F48};
inline constexpr WordField loop_checkpoint_column{0x0F4A};
inline constexpr WordField loop_steps{0x0F4C};
inline constexpr uint16_t loop_found = 0xFFFF;
// A checkpoint column no view has (no line is that long): the watch starts
// with it, and with a count of 0.
inline constexpr uint16_t loop_no_column = 0xFFFF;
inline constexpr ByteField autoscroll_direction{0x0F4E};
inline constexpr ByteField insert_mode{0x0F4F};
inline constexpr Area zero_after_viewer{0x0F50, 4};
inline constexpr Area write_prompt{0x0F54, 118};
inline constexpr FieldArea file_field{0x0FCA, 64};
inline constexpr ByteField zero_after_file_field{0x100C};
inline constexpr ByteField text_attribute{0x100D};
inline constexpr Area footer_text{0x100E, 80};
inline constexpr Area footer_tail{0x105E, 39};  // spaces, never shown
inline constexpr Area help_text{0x100E, 63};
inline constexpr uint16_t footer_row_digits = 0x100E + 67;
inline constexpr uint16_t footer_column_digits = 0x100E + 76;
inline constexpr Area scan_table{0x1085, 15};
inline constexpr ByteField scan_table_end{0x1094};
inline constexpr Area header_text{0x1095, 81};
inline constexpr WordField search_length{0x10E6};
inline constexpr FieldArea search_field{0x10E8, 63};
inline constexpr Area goto_prompt{0x1129, 81};
inline constexpr FieldArea line_field{0x117A, 4};
inline constexpr Area find_prompt{0x1180, 81};
inline constexpr WordField top_line{0x11D1};
inline constexpr WordField column_offset{0x11D3};
inline constexpr WordField draw_row{0x11D5};
inline constexpr WordField document_length{0x11D7};
inline constexpr WordField line_count{0x11D9};
inline constexpr WordField line_table_offset{0x11DB};
inline constexpr Area stack_area{0x11DD, 1024};
inline constexpr uint16_t initial_stack_pointer = 0x15DB;
inline constexpr WordField saved_stack_segment{0x15DD};
inline constexpr WordField saved_stack_pointer{0x15DF};
inline constexpr Area zero_after_save{0x15E1, 4};
inline constexpr Area command_tail{0x15E5, 129};
inline constexpr Area exec_block{0x1666, 14};
inline constexpr Area shell_region{0x1674, 244};
// Its last word: the size in paragraphs of the real-mode code segment, which
// lies on the first paragraph boundary after the LineTable.
inline constexpr WordField code_paragraphs{0x1766};
inline constexpr uint16_t document_start = 0x1768;
inline constexpr uint16_t template_end = 0x1768;  // everything before the document

// PSP fields the viewer uses.
inline constexpr WordField psp_environment_segment{0x002C};
inline constexpr uint16_t psp_fcb1 = 0x005C;
inline constexpr uint16_t psp_fcb2 = 0x006C;

// Each area ends where the next begins: the layout has no gaps and no overlaps.
static_assert(startup_code.end() == banner.offset);
static_assert(banner.end() == banner_end_byte + 1);
static_assert(banner.end() == press_any_key_message.offset);
static_assert(press_any_key_message.end() == wrong_mode_message.offset);
static_assert(wrong_mode_message.end() == video_segment.offset);
static_assert(video_segment.offset + 2 == status_port.offset);
static_assert(status_port.offset + 2 == video_offset.offset);
static_assert(video_offset.offset + 2 == autoscroll_request.offset);
static_assert(direct_video.offset + 1 == viewer_region.offset);
static_assert(viewer_region.end() == zero_after_viewer.offset);
static_assert(zero_after_viewer.end() == write_prompt.offset);
static_assert(write_prompt.end() == file_field.offset);
static_assert(file_field.end() == zero_after_file_field.offset);
static_assert(zero_after_file_field.offset + 1 == text_attribute.offset);
static_assert(text_attribute.offset + 1 == footer_text.offset);
static_assert(footer_text.end() == footer_tail.offset);
static_assert(footer_tail.end() == scan_table.offset);
static_assert(scan_table.end() == scan_table_end.offset);
static_assert(scan_table_end.offset + 1 == header_text.offset);
static_assert(header_text.end() == search_length.offset);
static_assert(search_length.offset + 2 == search_field.offset);
static_assert(search_field.end() == goto_prompt.offset);
static_assert(goto_prompt.end() == line_field.offset);
static_assert(line_field.end() == find_prompt.offset);
static_assert(find_prompt.end() == top_line.offset);
static_assert(line_table_offset.offset + 2 == stack_area.offset);
static_assert(stack_area.end() == saved_stack_segment.offset);
static_assert(saved_stack_pointer.offset + 2 == zero_after_save.offset);
static_assert(zero_after_save.end() == command_tail.offset);
static_assert(command_tail.end() == exec_block.offset);
static_assert(exec_block.end() == shell_region.offset);
static_assert(shell_region.end() == document_start);
static_assert(code_paragraphs.offset + 2 == shell_region.end());
// The loop watch reads the view and its checkpoint each as one pair.
static_assert(top_line.offset + 2 == column_offset.offset);
static_assert(fixed_viewer_items > viewer_region.offset &&
              search_fallback.offset == fixed_viewer_items &&
              search_fallback.size > search_field.capacity &&
              search_fallback.end() == loop_checkpoint_top.offset &&
              loop_checkpoint_top.offset + 2 == loop_checkpoint_column.offset &&
              loop_checkpoint_column.offset + 2 == loop_steps.offset &&
              loop_steps.offset + 2 == autoscroll_direction.offset &&
              autoscroll_direction.offset + 1 == insert_mode.offset &&
              insert_mode.offset + 1 == viewer_region.end());

}  // namespace layout

// Screen geometry.
inline constexpr uint8_t screen_columns = 80;
inline constexpr uint8_t title_row = 0;
inline constexpr uint8_t first_text_row = 1;
inline constexpr uint8_t last_text_row = 23;
inline constexpr uint8_t footer_row = 24;
inline constexpr uint8_t window_rows = 23;
inline constexpr uint8_t frame_attribute = 0x70;

// The top line that puts the document's last line on the window's last row
// (line_count counts the LineTable's end entry too); below zero when the
// document fits the window.
constexpr int32_t LastTopLine(int32_t line_count) { return line_count - 1 - window_rows; }

}  // namespace tildoc
