// Writes the places of the image layout that the real-mode link, the start-up
// assembly and the build's scripts need, from core/image/layout.h, so that each
// number is written there only:
//
//   layout_symbols DIR   writes DIR/layout.ld (linker script symbols),
//                        DIR/layout.inc (assembler symbols) and
//                        DIR/layout.cmake (CMake variables)
//
// A file is rewritten only when its text changes, so that an unchanged
// layout relinks nothing.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "core/image/layout.h"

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
  std::ostringstream ld, assembly, cmake;
  ld << "/* " << notice << " */\n";
  assembly << "/* " << notice << " */\n";
  cmake << "# " << notice << "\n";
  for (const Symbol& symbol : symbols) {
    ld << "layout_" << symbol.name << " = " << Hex(symbol.value) << ";\n";
    assembly << ".equ layout_" << symbol.name << ", " << Hex(symbol.value) << "\n";
    cmake << "set(LAYOUT_" << Upper(symbol.name) << " " << Hex(symbol.value) << ")\n";
  }
  const bool written = WriteIfChanged(dir + "/layout.ld", ld.str()) &&
                       WriteIfChanged(dir + "/layout.inc", assembly.str()) &&
                       WriteIfChanged(dir + "/layout.cmake", cmake.str());
  return written ? 0 : 1;
}
