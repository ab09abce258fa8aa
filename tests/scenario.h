// Scenario tests: a small document, a key script and the screen it leaves.
// Every scenario runs on the host core and, on the emulated CPU, as the real
// DOS program; both must leave the same screen, cursor, exit code, fields,
// DOS requests and bells.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "convert/build.h"
#include "core/image/layout.h"
#include "cpu/cpu.h"
#include "pc/pc.h"
#include "pc/script.h"
#include "text/binary.h"

namespace tildoc::test {

struct Scenario {
  std::string document;  // UTF-8, LF line ends are fine
  std::string keys;      // the key script of `tildoc run`
  std::string title;
  int tabs = 8;  // tab stops, as tildoc build --tabs
  uint8_t mode = 3;
  std::vector<std::string> environment{"COMSPEC=/bin/sh", "PATH=/usr/bin:/bin"};
  // Runs after loading, before the viewer starts: to preset fields.
  std::function<void(pc::Pc&)> setup;
  // Runs a document's shell command; unset, nothing runs.
  std::function<bool(pc::Pc&, pc::ExecRequest&)> exec_handler;
  std::function<bool(const std::string&, const std::vector<uint8_t>&)> printer;
  // How long the run goes on once the script is done and no key is read.
  uint32_t idle_limit = pc::ScriptHost::default_idle_limit;
  // Only for what the DOS program cannot show the same way; say why.
  bool host_only = false;
  // What the document writes meets the host's file system (its directories,
  // files already there, its devices): the web page offers downloads instead.
  bool host_files = false;
};

// What a run leaves: the screen, how the program ended, its segment and requests.
struct RunResult {
  std::vector<uint8_t> characters;  // 25 x 80
  std::vector<uint8_t> attributes;  // 25 x 80
  uint8_t cursor_row = 0;
  uint8_t cursor_column = 0;
  std::optional<int> exit_code;  // none when the key script ended the run
  std::vector<uint8_t> segment;  // the program's 64 KiB segment after the run
  std::vector<pc::ExecRequest> exec_requests;
  std::vector<pc::ResizeRequest> resize_requests;
  int bells = 0;
  // The DOS program's run: the lowest offset its stack was written at.
  uint16_t lowest_stack = 0xFFFF;

  // A row's characters as bytes, NUL shown as a space, trailing blanks removed.
  std::string Row(int row) const;
  // The whole row, all 80 cells.
  std::string FullRow(int row) const;
  uint8_t Attribute(int row, int column) const {
    return attributes[static_cast<size_t>(row * 80 + column)];
  }
  uint8_t Character(int row, int column) const {
    return characters[static_cast<size_t>(row * 80 + column)];
  }
  uint8_t Byte(uint16_t offset) const { return segment[offset]; }
  uint16_t Word(uint16_t offset) const { return text::WordAt(segment, offset); }
  // Row 24's "Row=" and "Col=" fields, e.g. "Row=0001,Col=001".
  std::string Position() const { return FullRow(24).substr(63, 16); }
};

// Of the stack area, what the DOS program must leave to the BIOS, DOS and
// the PC's interrupts.
inline constexpr uint16_t stack_margin = 256;

// The footer's key help, which the Row= and Col= fields follow.
inline constexpr const char* footer_help =
    "Esc=Quit,T=Write,F=Find,C=Cont,Keys=\x18,\x19,\x1A,\x1B,PgUp,PgDn,Home,End,";

// Watches the frames of a host run: the screen each time the viewer waits
// for a key, reads one, or polls with the screen changed since the last frame.
class FrameWatcher {
 public:
  virtual ~FrameWatcher() = default;
  virtual void Frame(const pc::Pc& pc) = 0;
};
// Makes the watcher of each host run; unset (or null), runs are not watched.
using FrameWatcherFactory = std::unique_ptr<FrameWatcher> (*)(const Scenario&);
void SetFrameWatchers(FrameWatcherFactory factory);

// The executable a scenario's document builds into, with the real-mode viewer.
convert::BuildResult BuildDocument(const Scenario& scenario);
// The host core's run; the DOS program's run is compared with it.
RunResult RunScenario(const Scenario& scenario);
RunResult RunScenarioOnHost(const Scenario& scenario);
RunResult RunScenarioOnCpu(const Scenario& scenario);
// Whether a scenario runs on the web build too.
bool RunsOnWeb(const Scenario& scenario);
// The web build's run, under Node.
RunResult RunScenarioOnWeb(const Scenario& scenario);
// Every difference between two runs, one line each; empty when they agree.
// other names the second run's build.
std::string Differences(const RunResult& host, const RunResult& dos,
                        const std::string& other = "DOS");
// What a PC shows and holds once a run has ended with exit_code.
RunResult Capture(pc::Pc& machine, std::optional<int> exit_code);

using Setup = std::function<void(pc::Pc&)>;
// RunScenario for a document and key script; settings gives the rest, and an
// empty title there becomes "Test".
RunResult View(const std::string& document, const std::string& keys = "", Scenario settings = {});
RunResult View(const std::string& document, const std::string& keys, Setup setup);
// A setup that puts bytes into a field's cells before the viewer starts.
Setup Preset(FieldArea field, const std::string& cells);
// A field's cells after the run, all of them, NULs included.
std::string FieldCells(const RunResult& screen, FieldArea field);
// Where the image ends in the segment: after its LineTable.
size_t ImageEnd(const RunResult& screen);
// What the viewer keeps of its memory block for a DOS command: the image to
// the end of its LineTable, rounded up to a paragraph, and the real-mode code
// segment after it.
uint16_t KeptParagraphs(const RunResult& screen);
// The view's top line, signed so that a step above line 0 would show.
int Top(const RunResult& screen);

// A document of numbered lines "Line 1" to "Line n".
std::string NumberedLines(int count);
// The same, with some lines replaced by the given texts.
std::string Lines(int count, const std::map<int, std::string>& replaced);

}  // namespace tildoc::test
