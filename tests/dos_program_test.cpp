// The DOS program is 8086 code: every instruction in the assembler's
// listings (so data is never taken for code) has an opcode the 8086 has, and
// no operand- or address-size prefix.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace tildoc {
namespace {

// The first opcode byte after the 8086's own prefixes, or none.
std::optional<int> Opcode(const std::vector<int>& bytes) {
  for (int byte : bytes) {
    // Segment overrides, LOCK, REPNE and REP.
    if (byte == 0x26 || byte == 0x2E || byte == 0x36 || byte == 0x3E || byte == 0xF0 ||
        byte == 0xF2 || byte == 0xF3) {
      continue;
    }
    return byte;
  }
  return std::nullopt;
}

// 0Fh opens the 286's and 386's two-byte opcodes; 60h to 6Fh are the 186's
// PUSHA to OUTS with the 386's prefixes among them; C0h, C1h (shifts by an
// immediate), C8h and C9h (ENTER, LEAVE) are the 186's.
bool Is8086Opcode(int opcode) {
  return opcode != 0x0F && (opcode < 0x60 || opcode > 0x6F) && opcode != 0xC0 && opcode != 0xC1 &&
         opcode != 0xC8 && opcode != 0xC9;
}

struct Instruction {
  std::string source;
  std::vector<int> bytes;
};

// The instructions of a nasm listing: each line with an offset and bytes
// whose source is no data directive. A relocated field shows as [....] or
// (....); a line whose bytes go on to the next ends in "-".
std::vector<Instruction> Instructions(std::istream& listing) {
  static const std::regex line(R"(^\s*\d+\s+[0-9A-F]{8}\s+(\S+)(?:\s+(?:<\d+>)?\s*(.*))?$)");
  static const std::regex data(R"(^(?:[\w.@$]+:)?\s*(?:db|dw|dd|dq|resb|resw|resd|times|incbin)\b)",
                               std::regex::icase);
  std::vector<Instruction> found;
  std::string text;
  bool continued = false;
  while (std::getline(listing, text)) {
    std::smatch parts;
    if (!std::regex_match(text, parts, line)) continue;
    const std::string bytes = parts[1];
    const bool continues = bytes.back() == '-';
    const bool continuation = continued;
    continued = continues;
    if (continuation || std::regex_search(parts[2].str(), data)) continue;
    Instruction instruction{parts[2], {}};
    std::string hex;
    for (char c : bytes) {
      if (std::isxdigit(static_cast<unsigned char>(c))) hex += c;
    }
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
      instruction.bytes.push_back(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    found.push_back(instruction);
  }
  return found;
}

std::vector<std::string> Not8086(std::istream& listing) {
  std::vector<std::string> refused;
  for (const Instruction& instruction : Instructions(listing)) {
    const std::optional<int> opcode = Opcode(instruction.bytes);
    if (!opcode || !Is8086Opcode(*opcode)) refused.push_back(instruction.source);
  }
  return refused;
}

TEST(DosProgramListing, RefusesWhatAn8086Lacks) {
  struct Case {
    const char* line;
    bool refused;
  };
  const Case cases[] = {
      {"    12 00000000 B80100                          mov ax, 1", false},
      {"    13 00000003 2EA1[0200]                      mov ax, [cs:x]", false},
      {"    14 00000007 F3A4                            rep movsb", false},
      {"    15 00000009 E8(0000)                        call Far", false},
      {"    16 0000000C 66B801000000                    mov eax, 1", true},
      {"    17 00000012 678B07                          mov ax, [ebx]", true},
      {"    18 00000015 0FB6C0                          movzx ax, al", true},
      {"    19 00000018 6A01                            push 1", true},
      {"    20 0000001A 60                              pusha", true},
      {"    21 0000001B C1E004                          shl ax, 4", true},
      {"    22 0000001E C9                              leave", true},
      {"    23 0000001F 2E0FA0                          cs push fs", true},
      {"    24 00000022 60616263                        db \"`abc\"", false},
      {"    25 00000026 0F                      <1>  db 0Fh", false},
      {"    26 00000000 ????                            resw 1", false},
  };
  for (const Case& c : cases) {
    std::istringstream listing(c.line);
    EXPECT_EQ(Not8086(listing).size(), c.refused ? 1U : 0U) << c.line;
  }
  // The bytes of a long data line go on in the next one, which is data too.
  std::istringstream long_data(
      "    30 00000000 0F0F0F0F0F0F0F0F0F-                     db \"a long string of it\"\n"
      "    30 00000009 0F0F0F0F0F0F0F0F0F-\n"
      "    30 00000012 0F                  \n"
      "    31 00000013 90                                      nop\n");
  EXPECT_TRUE(Not8086(long_data).empty());
}

TEST(DosProgramListing, EveryInstructionOfEveryProgramIs8086Code) {
  namespace fs = std::filesystem;
  size_t listings = 0;
  for (const fs::directory_entry& program : fs::directory_iterator(TILDOC_DOS_PROGRAMS_DIR)) {
    if (!program.is_directory()) continue;
    for (const fs::directory_entry& entry : fs::directory_iterator(program.path())) {
      if (entry.path().extension() != ".lst") continue;
      ++listings;
      std::ifstream listing(entry.path());
      const std::vector<Instruction> instructions = Instructions(listing);
      EXPECT_FALSE(instructions.empty()) << entry.path() << " lists no instruction";
      listing.clear();
      listing.seekg(0);
      for (const std::string& source : Not8086(listing)) {
        ADD_FAILURE() << entry.path() << ": \"" << source << "\" is no 8086 instruction";
      }
    }
  }
  EXPECT_GT(listings, 0U) << "no listing in " << TILDOC_DOS_PROGRAMS_DIR;
}

}  // namespace
}  // namespace tildoc
