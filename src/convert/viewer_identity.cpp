#include "convert/viewer_identity.h"

#include <algorithm>
#include <vector>

#include "convert/errors.h"
#include "convert/image_template.h"
#include "core/image/layout.h"

namespace tildoc::convert {
namespace {

// What the converter writes for each document; the rest of the template is
// the viewer's.
constexpr Area document_areas[] = {
    layout::banner,
    layout::header_text,
    Area{layout::document_length.offset, 2},
    Area{layout::line_count.offset, 2},
    Area{layout::line_table_offset.offset, 2},
    // Padding after the code may make the code segment longer.
    Area{layout::code_paragraphs.offset, 2},
};

bool IsDocumentArea(size_t index) {
  const size_t offset = layout::image_start + index;
  return std::any_of(
      std::begin(document_areas), std::end(document_areas),
      [offset](const Area& area) { return offset >= area.offset && offset < area.end(); });
}

bool SameViewerData(std::span<const uint8_t> image, std::span<const uint8_t> data) {
  for (size_t i = 0; i < template_size; ++i) {
    if (!IsDocumentArea(i) && image[i] != data[i]) return false;
  }
  return true;
}

// The code segment on the paragraph after the LineTable, as long as the
// image's size word says, and what follows it in the file.
bool SameCode(std::span<const uint8_t> image, std::span<const uint8_t> code) {
  const size_t table_end = ImageWord(image, layout::line_table_offset.offset) +
                           2 * size_t{ImageWord(image, layout::line_count.offset)};
  const size_t code_start = (table_end + 15) / 16 * 16 - layout::image_start;
  const size_t given = 16 * size_t{ImageWord(image, layout::code_paragraphs.offset)};
  if (given < code.size() || code_start + given > image.size()) return false;
  const std::span<const uint8_t> segment = image.subspan(code_start);
  if (!std::equal(code.begin(), code.end(), segment.begin())) return false;
  return std::all_of(segment.begin() + static_cast<ptrdiff_t>(code.size()), segment.end(),
                     [](uint8_t byte) { return byte == 0; });
}

bool HasTildocBanner(std::span<const uint8_t> image) {
  const std::span<const uint8_t> banner = image.subspan(ImageIndex(layout::banner.offset));
  std::vector<uint8_t> expected;
  for (std::string_view line : {banner_first_line, banner_second_line}) {
    expected.insert(expected.end(), line.begin(), line.end());
    expected.push_back('\r');
    expected.push_back('\n');
  }
  return std::equal(expected.begin(), expected.end(), banner.begin());
}

struct NamedArea {
  std::string_view name;
  Area area;
};

constexpr Area Word(WordField field) { return {field.offset, 2}; }
constexpr Area Byte(ByteField field) { return {field.offset, 1}; }
constexpr Area Field(FieldArea field) {
  return {field.offset, static_cast<uint16_t>(field.end() - field.offset)};
}

// Every byte of the template outside the converter's areas and the code
// regions (start-up, viewer and shell code), under the name a reader knows.
constexpr NamedArea viewer_fields[] = {
    {"the shell's \"Press any key\" message", layout::press_any_key_message},
    {"the wrong-video-mode message", layout::wrong_mode_message},
    {"video_segment", Word(layout::video_segment)},
    {"status_port", Word(layout::status_port)},
    {"video_offset", Word(layout::video_offset)},
    {"autoscroll_request", Byte(layout::autoscroll_request)},
    {"quit_request", Byte(layout::quit_request)},
    {"output_hidden", Byte(layout::output_hidden)},
    {"pending_anchor", Byte(layout::pending_anchor)},
    {"the reserved byte", Byte(layout::reserved_flag)},
    {"key_lock", Byte(layout::key_lock)},
    {"direct_video", Byte(layout::direct_video)},
    {"search_fallback", layout::search_fallback},
    {"the loop watch", Area{layout::loop_checkpoint_top.offset,
                            static_cast<uint16_t>(layout::loop_steps.offset + 2 -
                                                  layout::loop_checkpoint_top.offset)}},
    {"autoscroll_direction", Byte(layout::autoscroll_direction)},
    {"insert_mode", Byte(layout::insert_mode)},
    {"the zero bytes after the viewer", layout::zero_after_viewer},
    {"the write prompt", layout::write_prompt},
    {"file_field", Field(layout::file_field)},
    {"the zero byte after file_field", Byte(layout::zero_after_file_field)},
    {"text_attribute", Byte(layout::text_attribute)},
    {"footer_text", layout::footer_text},
    {"the footer's tail", layout::footer_tail},
    {"scan_table", layout::scan_table},
    {"the zero byte after scan_table", Byte(layout::scan_table_end)},
    {"search_length", Word(layout::search_length)},
    {"search_field", Field(layout::search_field)},
    {"the go-to prompt", layout::goto_prompt},
    {"line_field", Field(layout::line_field)},
    {"the find prompt", layout::find_prompt},
    {"top_line", Word(layout::top_line)},
    {"column_offset", Word(layout::column_offset)},
    {"draw_row", Word(layout::draw_row)},
    {"the stack area", layout::stack_area},
    {"the saved stack segment", Word(layout::saved_stack_segment)},
    {"the saved stack pointer", Word(layout::saved_stack_pointer)},
    {"the zero bytes after the saved stack", layout::zero_after_save},
    {"command_tail", layout::command_tail},
    {"exec_block", layout::exec_block},
};

}  // namespace

std::vector<std::string_view> ChangedViewerFields(std::span<const uint8_t> image) {
  const std::vector<uint8_t> own = ImageTemplate(BuiltInViewerCode().data_template);
  std::vector<std::string_view> changed;
  for (const NamedArea& field : viewer_fields) {
    const auto at = static_cast<ptrdiff_t>(ImageIndex(field.area.offset));
    if (!std::equal(own.begin() + at, own.begin() + at + field.area.size, image.begin() + at)) {
      changed.push_back(field.name);
    }
  }
  return changed;
}

ViewerOrigin IdentifyViewer(std::span<const uint8_t> image) {
  const ViewerCode viewer = BuiltInViewerCode();
  if (SameViewerData(image, ImageTemplate(viewer.data_template)) && SameCode(image, viewer.code)) {
    return ViewerOrigin::ThisVersion;
  }
  if (!HasTildocBanner(image)) return ViewerOrigin::Unknown;
  try {
    // Throws unless everything outside the code regions is tildoc's layout.
    ImageTemplate(image.first(template_size));
  } catch (const ConvertError&) {
    return ViewerOrigin::Unknown;
  }
  return ViewerOrigin::OtherBuild;
}

std::string_view ViewerOriginName(ViewerOrigin origin) {
  switch (origin) {
    case ViewerOrigin::ThisVersion:
      return "this-version";
    case ViewerOrigin::OtherBuild:
      return "other-build";
    case ViewerOrigin::Unknown:
      break;
  }
  return "unknown";
}

std::string_view ViewerOriginDescription(ViewerOrigin origin) {
  switch (origin) {
    case ViewerOrigin::ThisVersion:
      return "the viewer of this tildoc version: on DOS it runs as tildoc view shows it";
    case ViewerOrigin::OtherBuild:
      return "the viewer of another tildoc build: tildoc view shows the document with its own "
             "viewer, not this code";
    case ViewerOrigin::Unknown:
      break;
  }
  return "unknown code: tildoc view shows the document with its own viewer, not the code the "
         "file runs on DOS";
}

}  // namespace tildoc::convert
