// Writes the places of the image layout that the DOS program's link, its
// assembly and the build's scripts need, from core/image/layout.h, so that each
// number is written there only:
//
//   layout_symbols DIR   writes DIR/layout.ld (linker script symbols),
//                        DIR/layout.inc (the DOS program's places, keys and
//                        screen, for nasm) and DIR/layout.cmake (CMake
//                        variables)
//
// A file is rewritten only when its text changes, so that an unchanged
// layout relinks nothing.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "core/image/keys.h"
#include "core/image/layout.h"
#include "core/image/next.h"
#include "core/output/shell.h"
#include "core/services/bios.h"

namespace {

struct Symbol {
  const char* name;
  uint32_t value;
};

namespace layout = tildoc::layout;

constexpr Symbol symbols[] = {
    {"startup_code", layout::startup_code.offset},
    {"startup_code_size", layout::startup_code.size},
    {"main_routine", layout::main_routine},
    {"fixed_viewer_items", layout::fixed_viewer_items},
    {"initial_stack_pointer", layout::initial_stack_pointer},
    {"document_length", layout::document_length.offset},
    {"line_count", layout::line_count.offset},
    {"code_paragraphs", layout::code_paragraphs.offset},
    {"document_start", layout::document_start},
};

// Everything the DOS program's assembly reads of the layout, the keys and the
// screen, each under the name the core gives it.
constexpr Symbol program_symbols[] = {
    {"image_start", layout::image_start},
    {"startup_code", layout::startup_code.offset},
    {"press_any_key_message", layout::press_any_key_message.offset},
    {"wrong_mode_message", layout::wrong_mode_message.offset},
    {"video_segment", layout::video_segment.offset},
    {"status_port", layout::status_port.offset},
    {"video_offset", layout::video_offset.offset},
    {"autoscroll_request", layout::autoscroll_request.offset},
    {"quit_request", layout::quit_request.offset},
    {"output_hidden", layout::output_hidden.offset},
    {"pending_anchor", layout::pending_anchor.offset},
    {"key_lock", layout::key_lock.offset},
    {"direct_video", layout::direct_video.offset},
    {"main_routine", layout::main_routine},
    {"fixed_viewer_items", layout::fixed_viewer_items},
    {"search_fallback", layout::search_fallback.offset},
    {"loop_checkpoint_top", layout::loop_checkpoint_top.offset},
    {"loop_checkpoint_column", layout::loop_checkpoint_column.offset},
    {"loop_steps", layout::loop_steps.offset},
    {"loop_found", layout::loop_found},
    {"loop_no_column", layout::loop_no_column},
    {"autoscroll_direction", layout::autoscroll_direction.offset},
    {"insert_mode", layout::insert_mode.offset},
    {"write_prompt", layout::write_prompt.offset},
    {"file_field", layout::file_field.offset},
    {"file_field_capacity", layout::file_field.capacity},
    {"text_attribute", layout::text_attribute.offset},
    {"footer_text", layout::footer_text.offset},
    {"help_text", layout::help_text.offset},
    {"help_text_size", layout::help_text.size},
    {"footer_row_digits", layout::footer_row_digits},
    {"footer_column_digits", layout::footer_column_digits},
    {"scan_table", layout::scan_table.offset},
    {"scan_table_size", layout::scan_table.size},
    {"header_text", layout::header_text.offset},
    {"header_text_size", layout::header_text.size},
    {"search_length", layout::search_length.offset},
    {"search_field", layout::search_field.offset},
    {"search_field_capacity", layout::search_field.capacity},
    {"goto_prompt", layout::goto_prompt.offset},
    {"goto_prompt_size", layout::goto_prompt.size},
    {"line_field", layout::line_field.offset},
    {"line_field_capacity", layout::line_field.capacity},
    {"find_prompt", layout::find_prompt.offset},
    {"find_prompt_size", layout::find_prompt.size},
    {"top_line", layout::top_line.offset},
    {"column_offset", layout::column_offset.offset},
    {"draw_row", layout::draw_row.offset},
    {"document_length", layout::document_length.offset},
    {"line_count", layout::line_count.offset},
    {"line_table_offset", layout::line_table_offset.offset},
    {"initial_stack_pointer", layout::initial_stack_pointer},
    {"saved_stack_segment", layout::saved_stack_segment.offset},
    {"saved_stack_pointer", layout::saved_stack_pointer.offset},
    {"command_tail", layout::command_tail.offset},
    {"exec_block", layout::exec_block.offset},
    {"code_paragraphs", layout::code_paragraphs.offset},
    {"document_start", layout::document_start},
    {"psp_environment_segment", layout::psp_environment_segment.offset},
    {"screen_columns", tildoc::screen_columns},
    {"title_row", tildoc::title_row},
    {"first_text_row", tildoc::first_text_row},
    {"last_text_row", tildoc::last_text_row},
    {"footer_row", tildoc::footer_row},
    {"window_rows", tildoc::window_rows},
    {"frame_attribute", tildoc::frame_attribute},
    {"sideways_step", static_cast<uint32_t>(tildoc::sideways_step)},
    {"most_column_offset", static_cast<uint32_t>(tildoc::most_column_offset)},
    {"scan_escape", tildoc::scan::escape},
    {"scan_left", tildoc::scan::left},
    {"scan_right", tildoc::scan::right},
    {"scan_home", tildoc::scan::home},
    {"scan_end", tildoc::scan::end},
    {"scan_ins", tildoc::scan::ins},
    {"scan_del", tildoc::scan::del},
    {"scan_f1", tildoc::scan::f1},
    {"scan_f10", tildoc::scan::f10},
    {"ascii_escape", tildoc::ascii::escape},
    {"ascii_enter", tildoc::ascii::enter},
    {"ascii_backspace", tildoc::ascii::backspace},
    {"autoscroll_none", tildoc::autoscroll::none},
    {"autoscroll_forward", tildoc::autoscroll::forward},
    {"autoscroll_backward", tildoc::autoscroll::backward},
    {"autoscroll_go_home", tildoc::autoscroll::go_home},
    {"mono_mode", tildoc::bios::mono_mode},
    {"colour_frame_segment", tildoc::bios::colour_frame_segment},
    {"colour_status_port", tildoc::bios::colour_status_port},
    {"mono_frame_segment", tildoc::bios::mono_frame_segment},
    {"mono_status_port", tildoc::bios::mono_status_port},
    {"most_command_text", tildoc::most_command_text},
    {"next_go_on", static_cast<uint32_t>(tildoc::Next::GoOn)},
    {"next_redraw", static_cast<uint32_t>(tildoc::Next::Redraw)},
    {"next_go_home", static_cast<uint32_t>(tildoc::Next::GoHome)},
    {"next_status_then_loop", static_cast<uint32_t>(tildoc::Next::StatusThenLoop)},
    {"next_main_loop", static_cast<uint32_t>(tildoc::Next::MainLoop)},
    {"next_start_search", static_cast<uint32_t>(tildoc::Next::StartSearch)},
    {"next_quit", static_cast<uint32_t>(tildoc::Next::Quit)},
    {"next_step_back_then_redraw", static_cast<uint32_t>(tildoc::Next::StepBackThenRedraw)},
    {"next_step_forward_then_redraw", static_cast<uint32_t>(tildoc::Next::StepForwardThenRedraw)},
    {"handler_anchor", tildoc::handler::anchor},
    {"handler_left", tildoc::handler::left},
    {"handler_right", tildoc::handler::right},
    {"handler_home", tildoc::handler::home},
    {"handler_end", tildoc::handler::end},
    {"handler_escape", tildoc::handler::escape},
    {"handler_page_up", tildoc::handler::page_up},
    {"handler_page_down", tildoc::handler::page_down},
    {"handler_down", tildoc::handler::down},
    {"handler_up", tildoc::handler::up},
    {"handler_write", tildoc::handler::write},
    {"handler_find", tildoc::handler::find},
    {"handler_continue_find", tildoc::handler::continue_find},
    {"handler_go_to_line", tildoc::handler::go_to_line},
    {"handler_autoscroll_forward", tildoc::handler::autoscroll_forward},
    {"handler_autoscroll_backward", tildoc::handler::autoscroll_backward},
};

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
  return text;
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

bool WriteIfChanged(const std::string& path, const std::string& text) {
  {
    std::ifstream old(path, std::ios::binary);
    if (old && std::string(std::istreambuf_iterator<char>(old), {}) == text) return true;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    std::fprintf(stderr, "layout_symbols: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: layout_symbols DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const char* notice = "Generated from src/core/image/layout.h by the build; do not edit.";
  std::ostringstream ld, program, cmake;
  program << "; " << notice << "\n";
  for (const Symbol& symbol : program_symbols) {
    program << symbol.name << " equ " << Hex(symbol.value) << "\n";
  }
  ld << "/* " << notice << " */\n";
  cmake << "# " << notice << "\n";
  for (const Symbol& symbol : symbols) {
    ld << "layout_" << symbol.name << " = " << Hex(symbol.value) << ";\n";
    cmake << "set(LAYOUT_" << Upper(symbol.name) << " " << Hex(symbol.value) << ")\n";
  }
  const bool written = WriteIfChanged(dir + "/layout.ld", ld.str()) &&
                       WriteIfChanged(dir + "/layout.inc", program.str()) &&
                       WriteIfChanged(dir + "/layout.cmake", cmake.str());
  return written ? 0 : 1;
}
