#include "author/loop_finder.h"

#include "convert/build.h"
#include "core/image/layout.h"
#include "pc/run.h"
#include "pc/script.h"
#include "text/binary.h"

namespace tildoc::cli {
namespace {

// Ends a run as soon as the viewer's loop watch sees a loop: at its next
// service, or at the key it then waits for once the script has none left to
// answer it with (a key typed for the run lets the viewer draw on to the page
// that loops).
struct Looping {};

class LoopWatch : public pc::ScriptHost {
 public:
  using ScriptHost::ScriptHost;
  void Worked(pc::Pc& pc) override {
    if (pc.DocumentLoops()) throw Looping{};
    ScriptHost::Worked(pc);
  }
  void WaitsForKey(pc::Pc& pc) override {
    if (pc.DocumentLoops() && !KeysLeft()) throw Looping{};
    ScriptHost::WaitsForKey(pc);
  }
};

// Runs of a document that does not loop end at the script's end; a spinning
// one within this many ticks after it.
constexpr uint32_t idle_ticks = 100;
// A DOS command that runs again after each of these keys comes back by itself.
constexpr size_t answers = 3;

}  // namespace

std::vector<convert::LoopSeen> FindLoops(std::span<const uint8_t> document,
                                         const std::vector<convert::LoopStart>& starts) {
  convert::BuildOptions options;
  options.cp437 = true;  // the document is in the image's form already
  options.tabs = 0;
  const std::vector<uint8_t> image = convert::BuildImage(document, options);

  std::vector<convert::LoopStart> runs{{0, 0}};
  runs.insert(runs.end(), starts.begin(), starts.end());
  std::vector<convert::LoopSeen> loops;
  for (const convert::LoopStart& start : runs) {
    std::string keys = start.line == 0 ? "" : "N \"" + std::to_string(start.line + 1) + "\" Enter";
    for (size_t i = 0; i < answers; ++i) keys += " Space";
    LoopWatch host(pc::ParseKeyScript(keys), idle_ticks);
    pc::Pc machine(host);
    // A command interpreter to name, so that a DOS command is asked for (and
    // fails: nothing runs on the host).
    machine.Load(image, {"COMSPEC=C:\\COMMAND.COM"});
    // The offset a reader gives the view with Left, Right or a jump, without
    // the drawings on the way there; start-up and the go-to keep it.
    text::SetWordAt(std::span(machine.segment(), 0x10000), layout::column_offset.offset,
                    static_cast<uint16_t>(start.column_offset));
    bool looped = false;
    try {
      pc::RunHostViewer(machine);
    } catch (const Looping&) {
      looped = true;
    }
    const auto top = static_cast<int16_t>(machine.SegmentWord(layout::top_line.offset));
    const size_t top_line = top < 0 ? 0 : static_cast<size_t>(top);
    const size_t offset = machine.SegmentWord(layout::column_offset.offset);
    // A DOS command's wait answers it but is no key read: a loop through one
    // runs the command again after each key.
    if (looped) {
      loops.push_back({top_line, !machine.exec_requests().empty(), offset});
    } else if (machine.exec_requests().size() > answers) {
      loops.push_back({top_line, true, offset});
    }
  }
  return loops;
}

}  // namespace tildoc::cli
