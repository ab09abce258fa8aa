// The document checker: every mistake an author can make in a text, found
// through the converter and the viewer's own markup scanner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "convert/build.h"
#include "convert/diagnostics.h"

namespace tildoc::convert {

struct CheckResult {
  std::vector<Diagnostic> diagnostics;  // sorted by place
  size_t errors = 0, warnings = 0, notes = 0;
  size_t bytes_used = 0;  // the document's text and LineTable in the segment
  size_t lines = 0;       // the document's lines
  size_t parts = 1;       // executables that --split makes of it
};

// What a headless run of a document saw: the window's first line and the
// view's offset when it looped, and how: commands that redraw without a key
// read, or a DOS command run again after each key.
struct LoopSeen {
  size_t top_line;
  bool command_after_each_key;
  size_t column_offset = 0;
};

// Where a run begins: the view at a line, drawn from a byte of every line.
struct LoopStart {
  size_t line;
  size_t column_offset = 0;
};

// Runs a prepared document (code page 437, CR LF lines) on the viewer core,
// headless, from its start and from each of the given places, and tells each
// run that found it looping.
using LoopFinder = std::function<std::vector<LoopSeen>(std::span<const uint8_t> document,
                                                       const std::vector<LoopStart>& starts)>;

// Every diagnostic of the text as `tildoc build` with these options would
// convert it, and of its markup as the viewer would read it; with a loop
// finder, also the places where the document loops by itself.
// A text that is not read as art but looks like art gets a warning that
// says so; file_name is the text's name, if it has one.
CheckResult CheckDocument(std::span<const uint8_t> text, const BuildOptions& options,
                          const LoopFinder& find_loops = nullptr, std::string_view file_name = {});

// One line that counts what --replace wrote, of each kind: "--replace wrote
// 3 characters: 2 from tildoc's table, 1 as '?'"; none when it wrote none.
std::optional<std::string> ReplacementSummary(const CheckResult& result);

// "2 errors, 5 warnings; 41 210 of 59 544 bytes used" (and the notes, if any).
std::string Summary(const CheckResult& result);
// "FILE:LINE:COLUMN: warning: message [name]"
std::string FormatDiagnostic(const std::string& file, const Diagnostic& diagnostic);
// The diagnostics of the given severities, one a line, at most `most` of
// one kind, then for each kind with more a line that says how many more.
std::string FormatDiagnostics(const std::string& file, const std::vector<Diagnostic>& diagnostics,
                              bool with_notes, size_t most = 20);
// The whole result as one JSON object, for editors.
std::string FormatJson(const std::string& file, const CheckResult& result);

// Why DOS could not start a program of this name (the last part of a path):
// none for NAME.EXE with at most 8 characters DOS allows in NAME, or "-".
std::optional<std::string> DosProgramNameProblem(const std::string& path);

// Document bytes as the PC draws them, in UTF-8, so that a message never
// carries a control character to a terminal; beyond most bytes the text is
// cut with an ellipsis.
std::string PrintableText(std::span<const uint8_t> bytes, size_t most = 60);

// A number with its thousands apart: 59 544.
std::string GroupedNumber(size_t value);

}  // namespace tildoc::convert
