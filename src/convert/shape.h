// The shape of a prepared text: long lines of prose wrapped at word
// boundaries, form feeds as page breaks, widths in the columns a reader sees.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "convert/build.h"

namespace tildoc::convert {

// The columns a line shows, markup taking none: the line's bytes up to its
// CR LF, read as the viewer draws them.
size_t ShownColumns(std::span<const uint8_t> document, size_t line_start);

// Wraps the lines wider than width at word boundaries, keeping each line's
// indent (and a list item's hanging indent); lines that look preformatted
// (runs of spaces inside, box drawing, tables, code) are kept. One note
// counts the lines wrapped.
void WrapLines(Encoded& encoded, size_t width, const Report& report);

// Form feeds: one note, and with FormFeed::Page each one becomes the blank
// lines that start the text after it at the top of a page when read with
// PgDn from the start.
void ShapeFormFeeds(Encoded& encoded, FormFeed mode, const Report& report);

}  // namespace tildoc::convert
