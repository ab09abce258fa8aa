#include "author/loop_finder.h"

#include "convert/build.h"
#include "core/image/layout.h"
#include "pc/run.h"
#include "pc/script.h"

namespace tildoc::cli {
namespace {

// Ends a run as soon as the viewer's loop watch sees a loop: at its next
// service, or at the key it then waits for.
struct Looping {};

class LoopWatch : public pc::ScriptHost {
 public:
  using ScriptHost::ScriptHost;
  void Worked(pc::Pc& pc) override {
    if (pc.DocumentLoops()) throw Looping{};
    ScriptHost::Worked(pc);
  }
  void WaitsForKey(pc::Pc& pc) override {
    if (pc.DocumentLoops()) throw Looping{};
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
                                         const std::vector<size_t>& start_lines) {
  convert::BuildOptions options;
  options.cp437 = true;  // the document is in the image's form already
  options.tabs = 0;
  const std::vector<uint8_t> image = convert::BuildImage(document, options);

  std::vector<size_t> starts{0};
  starts.insert(starts.end(), start_lines.begin(), start_lines.end());
  std::vector<convert::LoopSeen> loops;
  for (size_t start : starts) {
    std::string keys = start == 0 ? "" : "N \"" + std::to_string(start + 1) + "\" Enter";
    for (size_t i = 0; i < answers; ++i) keys += " Space";
    LoopWatch host(pc::ParseKeyScript(keys), idle_ticks);
    pc::Pc machine(host);
    // A command interpreter to name, so that a DOS command is asked for (and
    // fails: nothing runs on the host).
    machine.Load(image, {"COMSPEC=C:\\COMMAND.COM"});
    bool looped = false;
    try {
      pc::RunHostViewer(machine);
    } catch (const Looping&) {
      looped = true;
    }
    const auto top = static_cast<int16_t>(machine.SegmentWord(layout::top_line.offset));
    const size_t top_line = top < 0 ? 0 : static_cast<size_t>(top);
    // A DOS command's wait answers it but is no key read: a loop through one
    // runs the command again after each key.
    if (looped) {
      loops.push_back({top_line, !machine.exec_requests().empty()});
    } else if (machine.exec_requests().size() > answers) {
      loops.push_back({top_line, true});
    }
  }
  return loops;
}

}  // namespace tildoc::cli
