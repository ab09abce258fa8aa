#include "scenario.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/image/layout.h"
#include "cpu/cpu.h"
#include "dos/program.h"
#include "pc/run.h"
#include "pc/script.h"
#include "realmode_build.h"
#include "text/binary.h"

namespace tildoc::test {

std::string RunResult::FullRow(int row) const {
  return std::string(characters.begin() + row * 80, characters.begin() + row * 80 + 80);
}

std::string RunResult::Row(int row) const {
  std::string text = FullRow(row);
  for (char& c : text) {
    if (c == 0) c = ' ';
  }
  size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

convert::BuildResult BuildDocument(const Scenario& scenario) {
  convert::BuildOptions options;
  options.title = scenario.title;
  options.tabs = scenario.tabs;
  return BuildWithProgram(realmode::ViewerProgram(), scenario.document, options);
}

RunResult Capture(pc::Pc& machine, std::optional<int> exit_code) {
  RunResult screen;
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

namespace {

enum class Build : uint8_t { Host, Cpu };

FrameWatcherFactory frame_watchers = nullptr;

// The script's host, showing each frame to a watcher first.
class WatchedHost : public pc::ScriptHost {
 public:
  WatchedHost(std::vector<pc::ScriptedKey> keys, uint32_t idle_limit,
              std::unique_ptr<FrameWatcher> watcher)
      : ScriptHost(std::move(keys), idle_limit), watcher_(std::move(watcher)) {}

  void Polled(pc::Pc& pc, pc::Poll what) override {
    if (watcher_ && Changed(pc)) watcher_->Frame(pc);
    ScriptHost::Polled(pc, what);
  }
  void WaitsForKey(pc::Pc& pc) override {
    Show(pc);
    ScriptHost::WaitsForKey(pc);
  }
  void KeyRead(pc::Pc& pc, bios::Key key) override {
    Show(pc);
    ScriptHost::KeyRead(pc, key);
  }

 private:
  void Show(const pc::Pc& pc) {
    if (!watcher_) return;
    Changed(pc);
    watcher_->Frame(pc);
  }
  // Whether the screen or the cursor differs from the last frame's.
  bool Changed(const pc::Pc& pc) {
    std::vector<uint8_t> now;
    now.reserve(last_.size());
    for (uint8_t row = 0; row < 25; ++row) {
      for (uint8_t column = 0; column < 80; ++column) {
        const pc::Cell cell = pc.cell(row, column);
        now.push_back(cell.character);
        now.push_back(cell.attribute);
      }
    }
    now.push_back(pc.cursor().row);
    now.push_back(pc.cursor().column);
    now.push_back(pc.video_mode());
    if (now == last_) return false;
    last_ = std::move(now);
    return true;
  }

  std::unique_ptr<FrameWatcher> watcher_;
  std::vector<uint8_t> last_;
};

RunResult RunOn(Build build, const Scenario& scenario) {
  convert::BuildResult built = BuildDocument(scenario);
  WatchedHost host(pc::ParseKeyScript(scenario.keys), scenario.idle_limit,
                   build == Build::Host && frame_watchers ? frame_watchers(scenario) : nullptr);
  host.execute = scenario.exec_handler;
  host.printer = scenario.printer;
  pc::Pc machine(host);
  machine.set_video_mode(scenario.mode);
  machine.Load(built.image, scenario.environment);
  if (scenario.setup) scenario.setup(machine);
  if (build == Build::Host) return Capture(machine, pc::RunHostViewer(machine));
  pc::AttachedPc attached(machine);
  const cpu::CpuRun run =
      cpu::RunProgram(machine, built.exe, cpu::OptionsFor(realmode::ViewerProgram()));
  RunResult result = Capture(machine, run.exit_code);
  result.lowest_stack = run.lowest_stack;
  return result;
}

// The bytes of the segment that each build keeps to itself: the real-mode
// program's own variables, and the stack with its save area.
bool PrivateToABuild(size_t offset) {
  return (offset >= layout::viewer_region.offset && offset < layout::fixed_viewer_items) ||
         (offset >= layout::stack_area.offset && offset < layout::zero_after_save.offset);
}

using text::Hex;

}  // namespace

void SetFrameWatchers(FrameWatcherFactory factory) { frame_watchers = factory; }

namespace {

#if defined(TILDOC_HAVE_WEB)
std::string HexOf(const uint8_t* bytes, size_t count) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    text.push_back(digits[bytes[i] >> 4]);
    text.push_back(digits[bytes[i] & 15]);
  }
  return text;
}

std::vector<uint8_t> BytesOf(const std::string& hex) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// Runs the web build under Node (tests/web/run.js) on the machine as the
// emulated PC has it after loading and the scenario's setup.
RunResult RunOnWeb(const Scenario& scenario) {
  convert::BuildResult built = BuildDocument(scenario);
  std::vector<pc::ScriptedKey> keys = pc::ParseKeyScript(scenario.keys);
  pc::ScriptHost host(keys, scenario.idle_limit);
  pc::Pc machine(host);
  machine.Load(built.image, {"COMSPEC=/bin/sh", "PATH=/usr/bin:/bin"});
  if (scenario.setup) scenario.setup(machine);

  char pattern[] = "/tmp/tildoc-web-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("no temporary directory");
  const std::filesystem::path directory = pattern;
  {
    std::ofstream out(directory / "case.json");
    out << "{\"segment\":\"" << HexOf(machine.segment(), 0x10000) << "\",\"environment\":\""
        << HexOf(&machine.At(pc::Pc::environment_segment, 0), pc::Pc::environment_size)
        << "\",\"idle_limit\":" << scenario.idle_limit << ",\"keys\":[";
    for (size_t i = 0; i < keys.size(); ++i) {
      out << (i > 0 ? "," : "") << "[" << int{keys[i].key.ascii} << "," << int{keys[i].key.scan}
          << "," << keys[i].moment << "]";
    }
    out << "]}";
  }
  const std::string command = std::string("node ") + TILDOC_WEB_RUNNER + " " + TILDOC_WEB_MODULE +
                              " " + (directory / "case.json").string() + " " +
                              (directory / "result.txt").string();
  const int status = std::system(command.c_str());
  std::ifstream in(directory / "result.txt");
  RunResult screen;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string name;
    fields >> name;
    if (name == "screen") {
      std::string hex;
      fields >> hex;
      std::vector<uint8_t> cells = BytesOf(hex);
      for (size_t i = 0; i + 1 < cells.size(); i += 2) {
        screen.characters.push_back(cells[i]);
        screen.attributes.push_back(cells[i + 1]);
      }
    } else if (name == "cursor") {
      int row = 0;
      int column = 0;
      fields >> row >> column;
      screen.cursor_row = static_cast<uint8_t>(row);
      screen.cursor_column = static_cast<uint8_t>(column);
    } else if (name == "exit") {
      std::string code;
      fields >> code;
      if (code != "none") screen.exit_code = std::stoi(code);
    } else if (name == "segment") {
      std::string hex;
      fields >> hex;
      screen.segment = BytesOf(hex);
    } else if (name == "bells") {
      fields >> screen.bells;
    } else if (name == "resize") {
      unsigned segment = 0;
      unsigned paragraphs = 0;
      fields >> segment >> paragraphs;
      screen.resize_requests.push_back(
          {static_cast<uint16_t>(segment), static_cast<uint16_t>(paragraphs)});
    } else if (name == "exec") {
      std::string program;
      std::string tail;
      fields >> program >> tail;
      pc::ExecRequest request;
      std::vector<uint8_t> program_bytes = BytesOf(program);
      request.program.assign(program_bytes.begin(), program_bytes.end());
      request.tail = BytesOf(tail);
      uint16_t* words[] = {&request.environment_segment, &request.tail_offset,
                           &request.tail_segment,        &request.fcb1_offset,
                           &request.fcb1_segment,        &request.fcb2_offset,
                           &request.fcb2_segment};
      for (uint16_t* word : words) {
        unsigned value = 0;
        fields >> value;
        *word = static_cast<uint16_t>(value);
      }
      screen.exec_requests.push_back(std::move(request));
    }
  }
  std::filesystem::remove_all(directory);
  if (status != 0 || screen.characters.size() != 2000 || screen.segment.size() != 0x10000) {
    throw std::runtime_error("the web build's run did not complete: " + command);
  }
  return screen;
}
#endif

}  // namespace

// What the page cannot show as the emulated PC does: other video modes (the
// page reports the colour text mode), a shell command that runs, a printer,
// the host's files.
bool RunsOnWeb(const Scenario& scenario) {
#if defined(TILDOC_HAVE_WEB)
  return !scenario.host_only && !scenario.host_files &&
         (scenario.mode == 2 || scenario.mode == 3) && !scenario.exec_handler && !scenario.printer;
#else
  (void)scenario;
  return false;
#endif
}

RunResult RunScenarioOnWeb(const Scenario& scenario) {
#if defined(TILDOC_HAVE_WEB)
  return RunOnWeb(scenario);
#else
  (void)scenario;
  throw std::logic_error("tildoc was built without the web viewer");
#endif
}

RunResult RunScenarioOnHost(const Scenario& scenario) { return RunOn(Build::Host, scenario); }
RunResult RunScenarioOnCpu(const Scenario& scenario) { return RunOn(Build::Cpu, scenario); }

std::string Differences(const RunResult& host, const RunResult& dos, const std::string& other) {
  std::ostringstream out;
  for (int row = 0; row < 25; ++row) {
    if (host.FullRow(row) != dos.FullRow(row)) {
      out << "row " << row << ": host \"" << host.Row(row) << "\", " << other << " \""
          << dos.Row(row) << "\"\n";
    }
    for (int column = 0; column < 80; ++column) {
      if (host.Attribute(row, column) != dos.Attribute(row, column)) {
        out << "attribute at " << row << "," << column << ": host "
            << Hex(host.Attribute(row, column)) << ", " << other << " "
            << Hex(dos.Attribute(row, column)) << "\n";
        break;
      }
    }
  }
  if (host.cursor_row != dos.cursor_row || host.cursor_column != dos.cursor_column) {
    out << "cursor: host " << int{host.cursor_row} << "," << int{host.cursor_column} << ", "
        << other << " " << int{dos.cursor_row} << "," << int{dos.cursor_column} << "\n";
  }
  if (host.exit_code != dos.exit_code) {
    out << "exit code: host " << host.exit_code.value_or(-1) << ", " << other << " "
        << dos.exit_code.value_or(-1) << "\n";
  }
  if (host.bells != dos.bells)
    out << "bells: host " << host.bells << ", " << other << " " << dos.bells << "\n";
  // Up to the end of the LineTable: the DOS program's code follows it, and
  // keeps its data segment in a word there.
  size_t image_end = ImageEnd(host);
  for (size_t offset = 0; offset < image_end && offset < host.segment.size(); ++offset) {
    if (!PrivateToABuild(offset) && host.segment[offset] != dos.segment[offset]) {
      out << "segment byte " << Hex(static_cast<unsigned>(offset)) << ": host "
          << Hex(host.segment[offset]) << ", " << other << " " << Hex(dos.segment[offset]) << "\n";
      break;
    }
  }
  if (host.exec_requests.size() != dos.exec_requests.size()) {
    out << "DOS EXEC requests: host " << host.exec_requests.size() << ", " << other << " "
        << dos.exec_requests.size() << "\n";
  } else {
    for (size_t i = 0; i < host.exec_requests.size(); ++i) {
      const pc::ExecRequest& a = host.exec_requests[i];
      const pc::ExecRequest& b = dos.exec_requests[i];
      if (a.program != b.program || a.tail != b.tail ||
          a.environment_segment != b.environment_segment || a.tail_segment != b.tail_segment ||
          a.tail_offset != b.tail_offset || a.fcb1_segment != b.fcb1_segment ||
          a.fcb1_offset != b.fcb1_offset || a.fcb2_segment != b.fcb2_segment ||
          a.fcb2_offset != b.fcb2_offset || a.ran != b.ran) {
        out << "DOS EXEC request " << i << " differs\n";
      }
    }
  }
  if (host.resize_requests.size() != dos.resize_requests.size()) {
    out << "memory resizes: host " << host.resize_requests.size() << ", " << other << " "
        << dos.resize_requests.size() << "\n";
  } else {
    for (size_t i = 0; i < host.resize_requests.size(); ++i) {
      if (host.resize_requests[i].segment != dos.resize_requests[i].segment ||
          host.resize_requests[i].paragraphs != dos.resize_requests[i].paragraphs) {
        out << "memory resize " << i << " differs\n";
      }
    }
  }
  return out.str();
}

RunResult RunScenario(const Scenario& scenario) {
  RunResult host = RunScenarioOnHost(scenario);
  if (!scenario.host_only) {
    RunResult dos = RunScenarioOnCpu(scenario);
    std::string differences = Differences(host, dos);
    EXPECT_TRUE(differences.empty()) << "The DOS program and the host core disagree:\n"
                                     << differences;
    // What the BIOS, DOS and the PC's interrupts push on the program's stack
    // is not measured here: they keep this much of it.
    EXPECT_GE(dos.lowest_stack, layout::stack_area.offset + stack_margin)
        << "the DOS program's stack came within " << dos.lowest_stack - layout::stack_area.offset
        << " bytes of the stack area's end";
  }
  if (RunsOnWeb(scenario)) {
    std::string differences = Differences(host, RunScenarioOnWeb(scenario), "web");
    EXPECT_TRUE(differences.empty()) << "The web build and the host core disagree:\n"
                                     << differences;
  }
  return host;
}

RunResult View(const std::string& document, const std::string& keys, Scenario settings) {
  settings.document = document;
  settings.keys = keys;
  if (settings.title.empty()) settings.title = "Test";
  return RunScenario(settings);
}

RunResult View(const std::string& document, const std::string& keys, Setup setup) {
  Scenario settings;
  settings.setup = std::move(setup);
  return View(document, keys, std::move(settings));
}

Setup Preset(FieldArea field, const std::string& cells) {
  return [field, cells](pc::Pc& machine) {
    for (size_t i = 0; i < cells.size(); ++i)
      machine.segment()[field.cells() + i] = static_cast<uint8_t>(cells[i]);
  };
}

std::string FieldCells(const RunResult& screen, FieldArea field) {
  return std::string(screen.segment.begin() + field.cells(),
                     screen.segment.begin() + field.cells() + field.capacity);
}

size_t ImageEnd(const RunResult& screen) {
  return layout::document_start + screen.Word(layout::document_length.offset) +
         2u * screen.Word(layout::line_count.offset);
}

uint16_t KeptParagraphs(const RunResult& screen) {
  return static_cast<uint16_t>((ImageEnd(screen) + 15) / 16 +
                               screen.Word(layout::code_paragraphs.offset));
}

int Top(const RunResult& screen) {
  return static_cast<int16_t>(screen.Word(layout::top_line.offset));
}

std::string Lines(int count, const std::map<int, std::string>& replaced) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    auto found = replaced.find(i);
    text += (found != replaced.end() ? found->second : "Line " + std::to_string(i)) + "\n";
  }
  return text;
}

std::string NumberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "Line " + std::to_string(i) + "\n";
  return text;
}

}  // namespace tildoc::test
