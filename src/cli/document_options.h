// How the subcommands that read a document take it: the document itself and
// how a text file becomes the viewer's code page 437 text, defined once here
// so that every such subcommand takes the same options; and the PC that
// those which run the viewer show it on.
#pragma once

#include <CLI/CLI.hpp>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/art.h"
#include "convert/build.h"

namespace tildoc::cli {

// Whether a text is art, and of which kind.
struct ArtOptions {
  bool ansi = false;
  std::string format;  // empty: from the file's name
};

// How a text file is read before it becomes a document: its encoding, its
// tildes, a man page's overstrikes, its long lines and form feeds.
struct ReadingOptions {
  bool plain = false;
  std::string encoding;
  std::string overstrike = "colour";
  int wrap = 0;  // 0: keep long lines
  std::string form_feed = "keep";
};

struct DocumentOptions {
  std::string file;
  bool cp437 = false;
  int tabs = 8;
  bool replace = false;
  // The title row of a text file's image (not taken by check).
  std::string title;
  bool title_given = false;
  ArtOptions art;
  ReadingOptions reading;
};

// What a subcommand does with the document, for its argument and options.
enum class DocumentUse {
  Check,  // a text to check: no title
  Build,  // a text to build into an image
  Show,   // a text or an executable to show
};

// Adds the document argument and the options of how a text is read.
void AddDocumentOptions(CLI::App& command, DocumentOptions& options, DocumentUse use);
// Call from the subcommand's callback, before the options are used.
void NoteGivenOptions(const CLI::App& command, DocumentOptions& options);
// The converter's options for the document's text, titled with its own name
// unless given a title; throws std::runtime_error for options that
// contradict each other.
convert::BuildOptions TextOptions(const DocumentOptions& options);
// The title a document gets from its path when none is given.
std::string DefaultTitle(const std::string& path, bool cp437);

// The document's load image: an executable as it is, a text file built in
// memory.
std::vector<uint8_t> LoadImage(const DocumentOptions& options);
// The same for reading a text whatever it holds: a character without a code
// page 437 form shows as its plain form, or as "?" where it has none; how
// many were replaced goes to *replaced. With strict, as LoadImage. With
// regular_only, the document must be a regular file, and a FIFO put in its
// place is refused without waiting for a writer.
std::vector<uint8_t> LoadImageToRead(const DocumentOptions& options, bool strict, size_t* replaced,
                                     bool regular_only = false);

// The emulated PC the viewer runs on.
struct PcOptions {
  int mode = 3;
  bool allow_commands = false;
};

void AddPcOptions(CLI::App& command, PcOptions& options);

}  // namespace tildoc::cli
