#include "scenario.h"

#include <gtest/gtest.h>

#include "platform/pc/run.h"
#include "platform/pc/script.h"

namespace tildoc::test {

std::string Screen::FullRow(int row) const {
  return std::string(characters.begin() + row * 80, characters.begin() + row * 80 + 80);
}

std::string Screen::Row(int row) const {
  std::string text = FullRow(row);
  for (char& c : text) {
    if (c == 0) c = ' ';
  }
  size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

std::vector<uint8_t> BuildImage(const Scenario& scenario) {
  convert::BuildOptions options;
  options.title = scenario.title;
  std::span<const uint8_t> text(reinterpret_cast<const uint8_t*>(scenario.document.data()),
                                scenario.document.size());
  return convert::BuildExecutable(text, options).image;
}

namespace {

Screen Capture(pc::Pc& machine, std::optional<int> exit_code) {
  Screen screen;
  for (uint8_t row = 0; row < 25; ++row) {
    for (uint8_t column = 0; column < 80; ++column) {
      pc::Cell cell = machine.cell(row, column);
      screen.characters.push_back(cell.character);
      screen.attributes.push_back(cell.attribute);
    }
  }
  screen.cursor_row = machine.cursor().row;
  screen.cursor_column = machine.cursor().column;
  screen.exit_code = exit_code;
  screen.segment.assign(machine.segment(), machine.segment() + 0x10000);
  screen.exec_requests = machine.exec_requests();
  screen.resize_requests = machine.resize_requests();
  screen.bells = machine.bells();
  return screen;
}

}  // namespace

Screen RunScenario(const Scenario& scenario) {
  std::vector<uint8_t> image = BuildImage(scenario);
  pc::ScriptDriver driver(pc::ParseKeyScript(scenario.keys));
  pc::Pc machine(driver);
  machine.set_video_mode(scenario.mode);
  machine.exec_handler = scenario.exec_handler;
  machine.printer = scenario.printer;
  machine.Load(image, {"COMSPEC=/bin/sh", "PATH=/usr/bin:/bin"});
  if (scenario.setup) scenario.setup(machine);
  std::optional<int> exit_code = pc::RunHostViewer(machine);
  return Capture(machine, exit_code);
}

std::string NumberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "Line " + std::to_string(i) + "\n";
  return text;
}

}  // namespace tildoc::test
