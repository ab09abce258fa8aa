// Reading images back: the checks that make an executable safe to show, and
// loading a document that may be an image or a text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "convert/build.h"
#include "convert/errors.h"

namespace tildoc::convert {

// The load image (bytes from segment offset 0100h on) of an MZ executable,
// after checking its header and every invariant the viewer relies on: sizes
// that agree with the file, a start at the PSP's segment, offset 0100h, a
// document and a LineTable that agree with each other and lie inside the image
// and the 64 KB segment, each line ending with CR LF, and a viewer's code
// segment on the paragraph after the LineTable, as large as the image's
// code-size word gives and at least as large as its entry says it is. Throws ImageError with a
// one-line message naming what is wrong. Bytes past the size the header gives are ignored, as DOS
// ignores them.
std::vector<uint8_t> ImageFromExecutable(std::span<const uint8_t> file);

// A path that names standard input (for a document) or standard output (for
// an executable).
inline constexpr std::string_view standard_stream = "-";

// Whether a file is an executable rather than a text: it starts with "MZ".
bool IsExecutableFile(std::span<const uint8_t> file);
// ImageFromExecutable, with its errors naming the file.
std::vector<uint8_t> ImageFromExecutableFile(const std::string& path,
                                             std::span<const uint8_t> file);
// The load image of a file, or of standard input for "-": an executable
// ("MZ") is checked as above and given as the file holds it; any other file
// is a text, built into an image in memory with the given options. Sets
// *executable to which it was. With regular_only, the path must name a
// regular file (ReadRegularFile). Throws FileError, ImageError or
// ConvertError, their messages starting with the path.
std::vector<uint8_t> ReadDocument(const std::string& path, const BuildOptions& options_for_text,
                                  bool* executable = nullptr, bool regular_only = false);
// The same, the image of an executable as ViewedImage gives it: the image
// to show the document in.
std::vector<uint8_t> LoadDocument(const std::string& path, const BuildOptions& options_for_text,
                                  bool regular_only = false);

// The most bytes read from one input. No conversion turns more into a
// document that fits the segment: it leaves room for what a conversion
// takes out (UTF-8's longer forms, combining accents, characters that
// --replace drops, an importer's control sequences), 16 input bytes for
// each byte of the document.
inline constexpr size_t most_input_bytes = 16 * document_room;

// The whole of a file, or FileError naming the path; a file larger than
// most_input_bytes is not read past them and is an error.
std::vector<uint8_t> ReadFile(const std::string& path);
// The same, or all of standard input for "-".
std::vector<uint8_t> ReadInput(const std::string& path);
// The whole of a regular file; anything else (a FIFO, a device, a
// directory) is a FileError, and opening it never waits.
std::vector<uint8_t> ReadRegularFile(const std::string& path);
// How messages name an input: "standard input" for "-".
std::string InputName(const std::string& path);

// Writes a file so that its path holds either its old contents or all of the
// new ones: under a temporary name in its directory, renamed into place. A
// symbolic link is followed and stays; a regular file that is replaced keeps
// its permission bits, and its owner where this process may set it; a
// device, FIFO or socket is written in place; a directory is an error.
// SIGINT, SIGTERM and SIGHUP during the write remove the temporary file.
// Throws FileError naming the path; no temporary file is left behind.
void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes);
// One file of a write of several.
struct OutputFile {
  std::string path;
  std::span<const uint8_t> bytes;
};
// Writes several files all or none: each is written whole under its
// temporary name before the first replaces anything, so a failure (a full
// disk, a directory in the way) leaves every path as it was.
void WriteFilesAtomically(std::span<const OutputFile> files);
// The same, or standard output for "-", which must not be a terminal.
void WriteOutput(const std::string& path, std::span<const uint8_t> bytes);
// The one check of every command that writes, before it writes: throws
// FileError when an output would replace an input (the same file, through
// any name or link), which would lose the file being read, or when two
// outputs land on the same file. "-" is a stream, never a file.
void RefuseOutputsOverInputs(std::span<const std::string> inputs,
                             std::span<const std::string> outputs);

}  // namespace tildoc::convert
