/*
 * Runs the viewer on an emulated PC driven by a key script, and writes such scripts from fuzz
 * data. RunViewer puts a counting host between the PC and the script host, loads the image, runs
 * either the host core or the DOS program, and captures the machine afterwards. Whatever goes
 * wrong on the way ends in Fail, which aborts the process, so a caller that gets a result back
 * knows the run ended normally.
 */
#include "harness.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "cpu/cpu.h"
#include "pc/run.h"
#include "pc/script.h"

namespace tildoc::fuzz {

namespace {

// The key script's host, counting the PC's upcalls.
class BoundedHost : public pc::PcHost {
 public:
  explicit BoundedHost(const std::string& keys) : script_(pc::ParseKeyScript(keys), idle_ticks) {}

  uint32_t Ticks() override { return script_.Ticks(); }
  void Worked(pc::Pc& pc) override {
    // Counted before the script sees the call, so a script that ends the run by throwing cannot
    // skip the count.
    Count();
    script_.Worked(pc);
  }
  void Polled(pc::Pc& pc, pc::Poll what) override {
    Count();
    script_.Polled(pc, what);
  }
  void WaitsForKey(pc::Pc& pc) override {
    Count();
    script_.WaitsForKey(pc);
  }
  void KeyRead(pc::Pc& pc, pc::Key key) override { script_.KeyRead(pc, key); }
  void Idle(pc::Pc& pc) override { script_.Idle(pc); }
  bool Execute(pc::Pc& pc, pc::ExecRequest& request) override {
    return script_.Execute(pc, request);
  }
  bool HasPrinter(const std::string& device) override { return script_.HasPrinter(device); }
  bool Print(const std::string& device, std::span<const uint8_t> data) override {
    return script_.Print(device, data);
  }

 private:
  void Count() {
    // The call numbered max_upcalls still passes; the next one fails. Only Worked, Polled and
    // WaitsForKey come here, the other upcalls are forwarded uncounted.
    if (++upcalls_ > max_upcalls) {
      Fail("the viewer made " + std::to_string(max_upcalls) +
           " service calls without ending (tick " + std::to_string(script_.Ticks()) + ")");
    }
  }

  pc::ScriptHost script_;
  uint64_t upcalls_ = 0;
};

}  // namespace

test::RunResult RunViewer(Viewer viewer, std::span<const uint8_t> image,
                          std::span<const uint8_t> exe, const std::string& keys, uint8_t mode) {
  // Declared before the machine that is given it, so it is destroyed after it.
  BoundedHost host(keys);
  pc::Pc machine(host);
  machine.set_video_mode(mode);
  try {
    // Has a try of its own so that an image refused here is told apart from a fault during the
    // run.
    machine.Load(image, {"COMSPEC=/bin/sh", "PATH=/usr/bin:/bin"});
  } catch (const std::exception& error) {
    Fail(std::string("a checked image does not load: ") + error.what());
  }
  std::optional<int> exit_code;
  try {
    if (viewer == Viewer::Host) {
      exit_code = pc::RunHostViewer(machine);
    } else {
      pc::AttachedPc attached(machine);
      cpu::CpuOptions options = cpu::OptionsFor(realmode::ViewerProgram());
      // The bound is the count of service calls, the same on any machine; the
      // wall-clock limit stays far beyond libFuzzer's timeout, which stops a
      // program that spins without calling any.
      options.time_limit = std::chrono::hours(1);
      const cpu::CpuRun run = cpu::RunProgram(machine, exe, options);
      exit_code = run.exit_code;
      // The lowest stack pointer must stay at least stack_margin bytes above the start of the
      // stack area, even when the program ended normally.
      if (run.lowest_stack < layout::stack_area.offset + test::stack_margin) {
        Fail("DOS program: the stack came within " +
             std::to_string(run.lowest_stack - layout::stack_area.offset) +
             " bytes of the stack area's end");
      }
    }
  } catch (const std::exception& error) {
    Fail(std::string(viewer == Viewer::Host ? "host core: " : "DOS program: ") + error.what());
  }
  return test::Capture(machine, exit_code);
}

std::string RandomKeyScript(FuzzedDataProvider& data, size_t max_tokens, Keys keys) {
  // The viewer's keys, the prompts' editing keys and a few characters to type.
  static constexpr std::array<const char*, 44> names{
      "Up",    "Down",      "Left", "Right",  "Home",  "End",    "PgUp", "PgDn",     "Esc",
      "Enter", "Backspace", "Tab",  "Space",  "Del",   "Ins",    "F1",   "F2",       "F3",
      "F4",    "F5",        "F6",   "F7",     "F8",    "F9",     "F10",  "T",        "F",
      "C",     "N",         "S",    "U",      "t",     "f",      "y",    "n",        "a",
      "1",     "5",         "9",    "Ctrl-S", "Alt-S", "Ctrl-C", "Kp5",  "Shift-Tab"};
  std::string script;
  size_t tokens = data.ConsumeIntegralInRange<size_t>(0, max_tokens);
  for (size_t i = 0; i < tokens && data.remaining_bytes() > 0; ++i) {
    if (!script.empty()) script += ' ';
    uint8_t choice = data.ConsumeIntegral<uint8_t>();
    // One byte picks the kind of token: 0 to 199 a named key, 200 to 239 a wait, 240 to 255 a raw
    // key. Byte 45 gives 45 % 44 = 1, "Down"; byte 210 gives a wait of 1 to 12.
    if (choice < 200) {
      std::string name = names[choice % names.size()];
      if (keys == Keys::NoFieldEntry && name == "Enter") name = "Down";
      script += name;
    } else if (choice < 240) {
      script += "wait:" + std::to_string(data.ConsumeIntegralInRange<int>(1, 12));
    } else {
      auto ascii = data.ConsumeIntegral<uint8_t>();
      auto scan = data.ConsumeIntegral<uint8_t>();
      // A raw key could carry the same ASCII code as Enter, so replacing the name above is not
      // enough.
      if (keys == Keys::NoFieldEntry && ascii == 0x0D) ascii = 0x0E;
      // Typed into a file name, these could form a path or a device.
      if (ascii == '/' || ascii == '\\' || ascii == '.' || ascii == ':') ascii = 'x';
      char token[16];
      std::snprintf(token, sizeof token, "key:%02X:%02X", ascii, scan);
      script += token;
    }
  }
  return script;
}

void Fail(const std::string& what) {
  std::fprintf(stderr, "\n==== fuzz finding: %s\n", what.c_str());
  // abort need not flush open streams, so the message is pushed out first.
  std::fflush(stderr);
  std::abort();
}

}  // namespace tildoc::fuzz
