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

}  // namespace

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
