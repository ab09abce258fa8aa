// The screens a reader sees paging through a document: the first page, then
// PgDn until the view stops moving, each page's waits answered with Space.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "author/host_environment.h"
#include "pc/pc.h"
#include "pc/script.h"
#include "render/picture.h"

namespace tildoc::cli {

struct Page {
  render::TextScreen screen;
  int top_line = 0;  // from 0
  int column_offset = 0;
};

// A document that keeps drawing without ever waiting for a key.
class NoRest : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The PC's screen, and its cursor when with_cursor.
render::TextScreen CaptureScreen(const pc::Pc& pc, bool with_cursor);

// Runs the keys first (as tildoc run does), then pages. Throws NoRest, or
// what the run throws.
std::vector<Page> CollectPages(std::span<const uint8_t> image,
                               const std::vector<pc::ScriptedKey>& keys, const PcSetup& setup);

// "page 2: line 24" (lines from 1), with the column when the view is scrolled sideways.
std::string PageName(size_t number, const Page& page);

}  // namespace tildoc::cli
