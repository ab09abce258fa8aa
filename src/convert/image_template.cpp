#include "convert/image_template.h"

#include <algorithm>
#include <array>

#include "convert/errors.h"
#include "core/image/keys.h"
#include "core/services/bios.h"
#include "dos/program.h"

namespace tildoc::convert {
namespace {

using namespace std::string_view_literals;

// The start-up: MOV SP,initial stack; CALL main routine; MOV AX,4C00h; INT 21h,
// so a main routine that returns ends the program with exit code 0.
constexpr uint16_t call_next = layout::startup_code.offset + 6;  // just past the CALL
constexpr uint16_t call_displacement = static_cast<uint16_t>(layout::main_routine - call_next);
constexpr std::array<uint8_t, 11> startup_code{
    0xBC,
    static_cast<uint8_t>(layout::initial_stack_pointer),
    static_cast<uint8_t>(layout::initial_stack_pointer >> 8),  // MOV SP,initial stack
    0xE8,
    static_cast<uint8_t>(call_displacement),
    static_cast<uint8_t>(call_displacement >> 8),  // CALL main routine
    0xB8,
    0x00,
    0x4C,  // MOV AX,4C00h
    0xCD,
    0x21,  // INT 21h
};
static_assert(startup_code.size() <= layout::startup_code.size);
static_assert(call_displacement == 0x01E6);
constexpr uint8_t nop = 0x90;

constexpr auto press_any_key_text = "\r\nPress any key to continue.......$"sv;
static_assert(press_any_key_text.size() == layout::press_any_key_message.size);

constexpr auto wrong_mode_text = "\aWrong video mode, cannot display text\r\n$"sv;
static_assert(wrong_mode_text.size() == layout::wrong_mode_message.size);

constexpr auto write_prompt_text =
    "  If you want to write to a file enter the file name.\r\n"
    "  If you want to print the file enter LPT1 or LPT2\r\n"
    "\n"
    "  ENTER: $"sv;
static_assert(write_prompt_text.size() == layout::write_prompt.size);

// The footer: help text, then the position indicator, then 39 spaces never shown.
constexpr auto help_text =
    "Esc=Quit,T=Write,F=Find,C=Cont,Keys=\x18,\x19,\x1A,\x1B,PgUp,PgDn,Home,End,"sv;
static_assert(help_text.size() == layout::help_text.size);
constexpr auto indicator_text = "Row=0000,Col=000 "sv;
static_assert(help_text.size() + indicator_text.size() == layout::footer_text.size);
static_assert(layout::help_text.offset + help_text.size() + 4 == layout::footer_row_digits);
static_assert(layout::help_text.offset + help_text.size() + 13 == layout::footer_column_digits);

constexpr auto scan_codes = [] {
  std::array<uint8_t, layout::scan_table.size> codes{};
  for (size_t i = 0; i < codes.size(); ++i) codes[i] = scan_table_entries[i].scan;
  return codes;
}();

// The prompts printed over the footer: a CR, the question, spaces to 80
// columns, and a NUL.
constexpr auto goto_question = "\rEnter line number:"sv;
constexpr auto find_question = "\rEnter string:"sv;
static_assert(goto_question.size() + 61 + 1 == layout::goto_prompt.size);
static_assert(find_question.size() + 66 + 1 == layout::find_prompt.size);

constexpr uint16_t video_segment_in_image = bios::mono_frame_segment;
constexpr uint16_t status_port_in_image = bios::mono_status_port;
constexpr uint8_t initial_text_attribute = 0x1F;

class Writer {
 public:
  explicit Writer(std::span<uint8_t> image) : image_(image) {}
  void Text(uint16_t offset, std::string_view text) {
    std::copy(text.begin(), text.end(),
              image_.begin() + static_cast<ptrdiff_t>(ImageIndex(offset)));
  }
  void Bytes(uint16_t offset, std::span<const uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(),
              image_.begin() + static_cast<ptrdiff_t>(ImageIndex(offset)));
  }
  void Fill(uint16_t offset, size_t count, uint8_t value) {
    std::fill_n(image_.begin() + static_cast<ptrdiff_t>(ImageIndex(offset)), count, value);
  }
  void Byte(uint16_t offset, uint8_t value) { image_[ImageIndex(offset)] = value; }
  void Word(uint16_t offset, uint16_t value) { text::SetWordAt(image_, ImageIndex(offset), value); }
  // A capacity byte; the cells and the spare byte stay NUL.
  void Field(FieldArea field) { Byte(field.offset, field.capacity); }
  void Prompt(Area area, std::string_view question) {
    Text(area.offset, question);
    Fill(static_cast<uint16_t>(area.offset + question.size()), area.size - question.size() - 1,
         ' ');
  }

 private:
  std::span<uint8_t> image_;
};

// Parts of the template that a data template may hold differently: its code,
// and what the converter writes for every document anyway.
constexpr std::array<Area, 8> free_areas{
    layout::startup_code,
    layout::banner,
    layout::viewer_region,
    layout::header_text,
    Area{layout::document_length.offset, 2},
    Area{layout::line_count.offset, 2},
    Area{layout::line_table_offset.offset, 2},
    layout::shell_region,
};

}  // namespace

ViewerCode BuiltInViewerCode() {
  // Built once: the real-mode viewer's pieces laid over this converter's template.
  static const std::vector<uint8_t> data =
      realmode::DataTemplate(realmode::ViewerProgram(), BaseTemplate());
  return {data, realmode::ViewerProgram().code};
}

std::vector<uint8_t> BaseTemplate() {
  std::vector<uint8_t> image(template_size, 0);
  Writer out(image);

  out.Bytes(layout::startup_code.offset, startup_code);
  out.Fill(static_cast<uint16_t>(layout::startup_code.offset + startup_code.size()),
           layout::startup_code.size - startup_code.size(), nop);
  WriteBanner(image, {});
  out.Text(layout::press_any_key_message.offset, press_any_key_text);
  out.Text(layout::wrong_mode_message.offset, wrong_mode_text);
  out.Word(layout::video_segment.offset, video_segment_in_image);
  out.Word(layout::status_port.offset, status_port_in_image);

  out.Word(layout::loop_checkpoint_column.offset, layout::loop_no_column);

  out.Text(layout::write_prompt.offset, write_prompt_text);
  out.Field(layout::file_field);
  out.Byte(layout::text_attribute.offset, initial_text_attribute);
  out.Text(layout::help_text.offset, help_text);
  out.Text(static_cast<uint16_t>(layout::help_text.offset + help_text.size()), indicator_text);
  out.Fill(layout::footer_tail.offset, layout::footer_tail.size, ' ');
  out.Bytes(layout::scan_table.offset, scan_codes);
  out.Field(layout::search_field);
  out.Prompt(layout::goto_prompt, goto_question);
  out.Field(layout::line_field);
  out.Prompt(layout::find_prompt, find_question);

  // EXEC block: the offsets of the command tail and the PSP's two FCBs; the
  // viewer fills the segments before each run.
  const uint16_t exec = layout::exec_block.offset;
  out.Word(exec, 0);
  out.Word(static_cast<uint16_t>(exec + 2), layout::command_tail.offset);
  out.Word(static_cast<uint16_t>(exec + 6), layout::psp_fcb1);
  out.Word(static_cast<uint16_t>(exec + 10), layout::psp_fcb2);
  return image;
}

std::vector<uint8_t> ImageTemplate(std::span<const uint8_t> data_template) {
  std::vector<uint8_t> image = BaseTemplate();
  if (data_template.empty()) return image;
  if (data_template.size() != template_size) {
    throw ConvertError("the viewer's data template has " + std::to_string(data_template.size()) +
                       " bytes instead of " + std::to_string(template_size));
  }
  // Compared a run at a time, from one free area to the next.
  for (size_t i = 0; i < template_size;) {
    const auto offset = static_cast<uint16_t>(layout::image_start + i);
    size_t run_end = template_size;
    bool free = false;
    for (const Area& area : free_areas) {
      if (offset >= area.offset && offset < area.end()) {
        free = true;
        i = area.end() - layout::image_start;
        break;
      }
      if (area.offset > offset)
        run_end = std::min<size_t>(run_end, area.offset - layout::image_start);
    }
    if (free) continue;
    const auto first = data_template.begin() + static_cast<ptrdiff_t>(i);
    const auto last = data_template.begin() + static_cast<ptrdiff_t>(run_end);
    const auto differs =
        std::mismatch(first, last, image.begin() + static_cast<ptrdiff_t>(i)).first;
    if (differs != last) {
      throw ConvertError("the viewer's data template differs from the image layout at " +
                         text::Hex(static_cast<uint16_t>(layout::image_start +
                                                         (differs - data_template.begin()))));
    }
    i = run_end;
  }
  image.assign(data_template.begin(), data_template.end());
  return image;
}

size_t WriteBanner(std::span<uint8_t> image,
                   const std::vector<std::vector<uint8_t>>& notice_lines) {
  std::vector<uint8_t> banner;
  auto line = [&banner](auto&& bytes) {
    banner.insert(banner.end(), bytes.begin(), bytes.end());
    banner.push_back('\r');
    banner.push_back('\n');
  };
  line(banner_first_line);
  line(banner_second_line);
  // Whole lines only, and from the front: a listing shows a notice that is
  // cut short at its end rather than one with holes.
  size_t kept = 0;
  size_t used = 0;
  for (const auto& notice : notice_lines) {
    if (used + notice.size() + 2 > notice_room) break;
    used += notice.size() + 2;
    line(notice);
    ++kept;
  }
  banner.push_back('\n');
  line(banner_closing_line);
  banner.resize(layout::banner.size, end_of_text);
  std::copy(banner.begin(), banner.end(),
            image.begin() + static_cast<ptrdiff_t>(ImageIndex(layout::banner.offset)));
  return kept;
}

void WriteTitle(std::span<uint8_t> image, std::span<const uint8_t> title) {
  if (title.size() > screen_columns) throw ConvertError("a title has at most 80 columns");
  Writer out(image);
  out.Fill(layout::header_text.offset, layout::header_text.size, 0);
  const size_t left = (screen_columns - title.size()) / 2;
  out.Bytes(static_cast<uint16_t>(layout::header_text.offset + left), title);
}

}  // namespace tildoc::convert
