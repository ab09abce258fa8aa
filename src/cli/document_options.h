// The options that `tildoc run` and `tildoc view` share: which document, how a
// text file is read, and the PC it runs on.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/art.h"

namespace tildoc::cli {

// Whether a text is art, and of which kind.
struct ArtOptions {
  bool ansi = false;
  std::string format;  // empty: from the file's name
};

// --ansi and --art-format.
void AddArtOptions(CLI::App& command, ArtOptions& options);
// The art format a text of this path is read as, or None.
convert::ArtFormat ChosenArtFormat(const std::string& path, const ArtOptions& options);

struct DocumentOptions {
  std::string file;
  std::string title;
  bool title_given = false;
  bool cp437 = false;
  int tabs = 8;
  int mode = 3;
  bool allow_commands = false;
  ArtOptions art;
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
