// The options that `tildoc run` and `tildoc view` share: which document, how a
// text file is read, and the PC it runs on.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/build.h"

namespace tildoc::cli {

// How a text file is read before it becomes a document: every command that
// reads a text takes these.
struct TextOptions {
  bool plain = false;
  std::string encoding;
  std::string overstrike = "colour";
  int wrap = 0;  // 0: keep long lines
  std::string form_feed = "keep";
};

void AddTextOptions(CLI::App& command, TextOptions& options);
// Sets what the options say into a build's options, after its cp437; throws
// std::runtime_error for options that contradict each other.
void ApplyTextOptions(const TextOptions& options, convert::BuildOptions& build);

struct DocumentOptions {
  std::string file;
  std::string title;
  bool title_given = false;
  bool cp437 = false;
  int tabs = 8;
  int mode = 3;
  bool allow_commands = false;
  TextOptions text;
};

// Adds the file argument and the shared options to a subcommand.
void AddDocumentOptions(CLI::App& command, DocumentOptions& options);
// Call from the subcommand's callback, before LoadImage.
void NoteGivenOptions(const CLI::App& command, DocumentOptions& options);
// The title a document gets from its path when none is given.
std::string DefaultTitle(const std::string& path, bool cp437);
// The document's load image: an executable as it is, a text file built in
// memory, titled with its own name unless given a title.
std::vector<uint8_t> LoadImage(const DocumentOptions& options);

}  // namespace tildoc::cli
