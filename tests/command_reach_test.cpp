// Where a line's commands are met: from each offset Left, Right and the
// jumps to marks give the view, within the 80 columns drawn.
#include "convert/command_reach.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tildoc::convert {
namespace {

struct Document {
  std::vector<std::string> texts;
  std::vector<std::span<const uint8_t>> lines;
  explicit Document(std::vector<std::string> lines_text) : texts(std::move(lines_text)) {
    for (std::string& text : texts) {
      text += "\r\n";
      lines.emplace_back(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
  }
};

// "LINE:BYTE LETTER OFFSET" for each command, lines and bytes from 0.
std::vector<std::string> Commands(const CommandReach& reach) {
  std::vector<std::string> out;
  for (const ReachedCommand& command : reach.commands) {
    out.push_back(std::to_string(command.line) + ":" + std::to_string(command.tilde) + " " +
                  static_cast<char>(command.letter) + " " + std::to_string(command.start.offset));
  }
  return out;
}

const ViewStart* StartAt(const CommandReach& reach, size_t offset) {
  for (const ViewStart& start : reach.starts) {
    if (start.offset == offset) return &start;
  }
  return nullptr;
}

TEST(CommandReach, RightGivesMultiplesOfTwentyUpTo1020) {
  const Document document({"plain"});
  const CommandReach reach = FindReachableCommands(document.lines);
  ASSERT_EQ(reach.starts.size(), 52u);
  EXPECT_EQ(reach.starts.front().offset, 0u);
  EXPECT_EQ(reach.starts.back().offset, 1020u);
  EXPECT_EQ(reach.starts.back().presses, 51);
  EXPECT_EQ(DescribeStart(reach.starts.front()), "from the line's start");
  EXPECT_EQ(DescribeStart(reach.starts[3]),
            "when the view starts at byte 60 of the line (Right pressed 3 times)");
}

TEST(CommandReach, LeftFromAMarkPastWhatRightReaches) {
  const Document document({std::string(1030, 'a') + "~#4"});
  const CommandReach reach = FindReachableCommands(document.lines);
  ASSERT_EQ(reach.marks.size(), 1u);
  EXPECT_EQ(reach.marks[0].byte, 1030u);
  const ViewStart* at_mark = StartAt(reach, 1030);
  ASSERT_NE(at_mark, nullptr);
  EXPECT_EQ(at_mark->presses, 0);
  const ViewStart* left = StartAt(reach, 10);
  ASSERT_NE(left, nullptr);
  ASSERT_TRUE(left->mark);
  EXPECT_EQ(left->presses, -51);
  EXPECT_EQ(DescribeStart(*left),
            "when the view starts at byte 10 of the line, after the jump to mark 4 on line 1 and "
            "Left pressed 51 times");
  // Right from the mark stops at 1020, which Right alone reaches.
  ASSERT_NE(StartAt(reach, 1020), nullptr);
  EXPECT_FALSE(StartAt(reach, 1020)->mark);
  EXPECT_EQ(StartAt(reach, 1050), nullptr);
}

TEST(CommandReach, EachCommandOnceFromTheSmallestOffsetThatMeetsIt) {
  const Document document({
      "~/S" + std::string(90, 'x') + "~/T",  // T is past column 80 from byte 0
      std::string(19, 'a') + "~~/D~~/U",     // both from byte 20 on; U needs byte 24
      "~/H{~/X{in the title}}",              // an argument's bytes are no command from byte 0
  });
  const CommandReach reach = FindReachableCommands(document.lines);
  EXPECT_EQ(Commands(reach),
            (std::vector<std::string>{"0:0 S 0", "0:93 T 20", "1:20 D 20", "2:0 H 0"}));
}

TEST(CommandReach, MarksAJumpFindsFromInsideALine) {
  // From byte 0 the first two tildes are one; a jump from byte 1 of the top
  // line (offset 0) reads "~#7".
  const Document document({"~~#7 text", "~#2 plain"});
  const CommandReach reach = FindReachableCommands(document.lines);
  ASSERT_EQ(reach.marks.size(), 2u);
  EXPECT_EQ(reach.marks[0].line, 0u);
  EXPECT_EQ(reach.marks[0].byte, 1u);
  EXPECT_EQ(reach.marks[0].digit, '7');
  EXPECT_EQ(reach.marks[1].line, 1u);
  EXPECT_EQ(reach.marks[1].byte, 0u);
}

TEST(CommandReach, AMarksOffsetAppliesToEveryLine) {
  const Document document({"short", std::string(26, 'b') + "~#1", "abcdefghijklmnopqrstuvwxy~~/Q"});
  const CommandReach reach = FindReachableCommands(document.lines);
  // The jump to line 1's mark draws every line from byte 26.
  EXPECT_EQ(Commands(reach), (std::vector<std::string>{"2:26 Q 26"}));
}

}  // namespace
}  // namespace tildoc::convert
