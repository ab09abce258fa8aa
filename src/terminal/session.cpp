#include "terminal/session.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <iostream>
#include <optional>

#include "core/image/keys.h"
#include "core/image/layout.h"
#include "pc/pc.h"
#include "pc/run.h"
#include "pc/shell_exec.h"
#include "terminal/display.h"
#include "terminal/file_watch.h"
#include "terminal/host_programs.h"
#include "terminal/key_decoder.h"
#include "terminal/pager_keys.h"
#include "terminal/signals.h"
#include "terminal/terminal_host.h"
#include "terminal/terminfo_keys.h"
#include "text/binary.h"
#include "text/cp437.h"

namespace tildoc::terminal {
namespace {

struct Outcome {
  int exit_code = 0;
  int signal = 0;  // the signal that ended the viewer, or 0
};

// A "$"-terminated DOS string of the program's segment, as the host shows it.
std::string DollarString(const pc::Pc& pc, uint16_t offset, uint16_t limit, bool utf8) {
  std::string text;
  for (uint16_t i = 0; i < limit; ++i) {
    const uint8_t byte = pc.SegmentByte(static_cast<uint16_t>(offset + i));
    if (byte == '$') break;
    if (byte == '\r' || byte == '\n') {
      text += static_cast<char>(byte);
    } else if (byte != 0x07) {
      text += HostText(std::string_view(reinterpret_cast<const char*>(&byte), 1), utf8);
    }
  }
  return text;
}

// The reader answered a document's command with Esc: a document that runs
// its command on every drawing of its first page would otherwise ask again
// and again.
class LeaveDocument : public std::exception {
 public:
  const char* what() const noexcept override { return "left at the command's question"; }
};

// A save of the watched file that built: the run ends, and the new image
// takes the old one's place.
struct Reload {
  std::vector<uint8_t> image;
};

// The view a reload keeps, and the title and key help rows the reader saw,
// which stay until the new document's own ~/H and ~/F change them.
struct KeptView {
  uint16_t top_line, column_offset;
  uint16_t video_segment, status_port;
  uint8_t direct_video;
  std::array<uint8_t, layout::header_text.size> header_text;
  std::array<uint8_t, layout::help_text.size> help_text;
};

class TerminalSession {
 public:
  explicit TerminalSession(const ViewerOptions& options)
      : options_(options),
        decoder_(screen_.utf8() ? KeyDecoder::HighBytes::Utf8 : KeyDecoder::HighBytes::Meta),
        signals_(screen_.shell_modes(), screen_.reset_string()),
        host_(*this),
        pc_(host_) {
    AddTerminfoKeys(decoder_);
  }

  Outcome Run(std::span<const uint8_t> image, const std::vector<std::string>& environment) {
    pc_.set_video_mode(options_.video_mode);
    if (!options_.watch_path.empty()) {
      watch_.emplace(options_.watch_path);
      host_.set_watch(watch_->fd(), [this](pc::Pc& pc, bool readable) { Watch(pc, readable); });
    }
    try {
      const std::optional<int> exit_code = RunDocument(image, environment);
      host_.Idle(pc_);
      screen_.Close(FinalScreen());
      return {exit_code.value_or(0), 0};
    } catch (const LeaveDocument&) {
      host_.Idle(pc_);
      screen_.Close(FinalScreen());
      return {0, 0};
    } catch (const TerminalSignal& ended) {
      screen_.Close(nullptr);
      return {128 + ended.signal(), ended.signal()};
    } catch (const std::exception& error) {
      screen_.Close(nullptr);
      std::cerr << "tildoc view: internal error: " << error.what() << '\n';
      return {70, 0};
    }
  }

  // Why the last save of a watched file did not build, while its document
  // is not the one shown: the footer has room for 80 columns of it only.
  const std::string& WatchError() const { return watch_error_; }

  // One line for each failed write, the same line once.
  std::vector<std::string> WriteFailures() const {
    std::vector<std::string> lines;
    for (const pc::FileFailure& failure : pc_.file_failures()) {
      std::string line =
          failure.printer && !Spooler() ? "printing needs lp or lpr" : failure.message;
      if (lines.empty() || lines.back() != line) lines.push_back(std::move(line));
    }
    return lines;
  }

 private:
  static Key TranslateForPager(const pc::Pc& pc, Key key) {
    return TranslatePagerKey(key, pc.cursor());
  }

  // Without a spooler the printer devices cannot be opened, so the
  // program's write fails the way it fails on a PC without a printer. Looked
  // for when a document first asks, not before its first screen.
  const std::optional<std::vector<std::string>>& Spooler() const {
    if (!spooler_looked_for_) {
      spooler_ = FindPrintSpooler();
      spooler_looked_for_ = true;
    }
    return spooler_;
  }

  // The screen left in the terminal when the document ends: none gives the
  // terminal's own screen from before back.
  const pc::Pc* FinalScreen() const { return options_.restore_screen ? nullptr : &pc_; }

  // The terminal's host, with the document's commands and the printer.
  class Host final : public TerminalHost {
   public:
    explicit Host(TerminalSession& session)
        : TerminalHost(
              session.screen_, session.signals_, session.decoder_,
              {.escape_delay_ms = session.options_.escape_delay_ms,
               .translate_key = session.options_.pager_keys ? TranslateForPager : nullptr}),
          session_(session) {}
    bool Execute(pc::Pc&, pc::ExecRequest& request) override {
      return session_.RunCommand(request);
    }
    bool HasPrinter(const std::string&) override { return session_.Spooler().has_value(); }
    bool Print(const std::string&, std::span<const uint8_t> data) override {
      const auto& spooler = session_.Spooler();
      return spooler && SendToSpooler(*spooler, PrintableText(data));
    }

   private:
    TerminalSession& session_;
  };

  std::optional<int> RunDocument(std::span<const uint8_t> image,
                                 const std::vector<std::string>& environment) {
    pc_.Load(image, environment);
    bool resumed = false;
    for (;;) {
      try {
        return resumed ? pc::ResumeHostViewer(pc_) : pc::RunHostViewer(pc_);
      } catch (Reload& reload) {
        const KeptView kept = Keep();
        pc_.Load(reload.image, environment);
        Restore(kept);
        resumed = true;
      }
    }
  }

  KeptView Keep() const {
    KeptView kept{pc_.SegmentWord(layout::top_line.offset),
                  pc_.SegmentWord(layout::column_offset.offset),
                  pc_.SegmentWord(layout::video_segment.offset),
                  pc_.SegmentWord(layout::status_port.offset),
                  pc_.SegmentByte(layout::direct_video.offset),
                  {},
                  {}};
    for (size_t i = 0; i < kept.header_text.size(); ++i) {
      kept.header_text[i] = pc_.SegmentByte(static_cast<uint16_t>(layout::header_text.offset + i));
    }
    for (size_t i = 0; i < kept.help_text.size(); ++i) {
      kept.help_text[i] = pc_.SegmentByte(static_cast<uint16_t>(layout::help_text.offset + i));
    }
    return kept;
  }

  // The new document keeps the view, held inside it as PgDn holds it: a
  // document that became shorter shows its last page.
  void Restore(const KeptView& kept) {
    const int count = pc_.SegmentWord(layout::line_count.offset);
    int top = std::max(0, static_cast<int>(static_cast<int16_t>(kept.top_line)));
    if (count <= window_rows) {
      top = 0;
    } else {
      top = std::min(top, static_cast<int>(LastTopLine(count)));
    }
    const std::span<uint8_t> segment(pc_.segment(), 0x10000);
    auto put = [segment](uint16_t offset, uint16_t value) {
      text::SetWordAt(segment, offset, value);
    };
    put(layout::top_line.offset, static_cast<uint16_t>(top));
    put(layout::column_offset.offset, kept.column_offset);
    put(layout::video_segment.offset, kept.video_segment);
    put(layout::status_port.offset, kept.status_port);
    pc_.At(pc::Pc::program_segment, layout::direct_video.offset) = kept.direct_video;
    std::copy(kept.header_text.begin(), kept.header_text.end(),
              segment.begin() + layout::header_text.offset);
    std::copy(kept.help_text.begin(), kept.help_text.end(),
              segment.begin() + layout::help_text.offset);
  }

  // At every wait of the terminal: a save seen is built at the first wait
  // that is not inside a command or its question, so the run ends only where
  // the screen is the document's.
  void Watch(pc::Pc& pc, bool readable) {
    if (readable && watch_->TakeSaves()) reload_pending_ = true;
    if (!reload_pending_ || running_command_ || screen_.suspended()) return;
    reload_pending_ = false;
    std::vector<uint8_t> image;
    try {
      image = options_.reload();
    } catch (const std::exception& error) {
      watch_error_ = error.what();
      screen_.set_footer_message(text::Cp437FromUtf8(watch_error_));
      screen_.Draw(pc);
      return;
    }
    watch_error_.clear();
    screen_.set_footer_message("");
    throw Reload{std::move(image)};
  }

  // DOS EXEC on the host: the command interpreter is the host's shell, and
  // a document's command runs only with the reader's consent.
  bool RunCommand(pc::ExecRequest& request) {
    running_command_ = true;
    struct Done {
      bool& flag;
      ~Done() { flag = false; }
    } done{running_command_};
    const std::optional<pc::ShellCommand> shell = pc::HostShellCommand(request);
    if (!shell || !IsExecutable(shell->program)) return false;
    const std::string& command = shell->text;
    if (!options_.allow_commands && !Consent(command)) {
      screen_.Draw(pc_, true);
      return false;
    }

    screen_.Suspend();
    screen_.ClearTerminal();
    signals_.IgnoreKeyboardSignals(true);
    int status = -1;
    try {
      const int pid = StartShell(request.program, command);
      if (pid > 0) status = host_.WaitForChild(pid);
    } catch (...) {
      signals_.IgnoreKeyboardSignals(false);
      throw;
    }
    signals_.IgnoreKeyboardSignals(false);
    // The program's own message and key wait, on the terminal the command
    // used: the key is left for the program's wait, which it satisfies.
    screen_.WriteText(DollarString(pc_, layout::press_any_key_message.offset,
                                   layout::press_any_key_message.size, screen_.utf8()));
    screen_.RawInput();
    host_.PushFront(*host_.ReadKey(pc_));
    screen_.Resume();
    screen_.Draw(pc_, true);
    return status != -1;
  }

  // The reader's consent to a document's command: "y" and then Enter, typed
  // after the question has been on the screen for a moment, so that no key
  // typed ahead (or asked for by the document's text) can give it. Esc
  // leaves the document. A terminal that cannot show all of the question
  // and the command runs nothing, and says so.
  bool Consent(const std::string& command) {
    std::vector<std::string> question = {
        "This document wants to run a command on this computer:",
        "  " + command,
        "",
        "To run it, type y and then Enter; any other key does not run it.",
        "Esc leaves the document.",
        "Run the command? "};
    if (!Ask(question)) {
      const std::vector<std::string> refusal = {
          "A command of the document was not run:", "this terminal is too small to show it.",
          "Press a key (Esc leaves the document)."};
      Ask(refusal);
      Answer();
      return false;
    }
    if (const Key first = Answer(); first.ascii != 'y' && first.ascii != 'Y') return false;
    question.back() += "y";
    if (!Ask(question, false)) return false;
    return Answer(false).ascii == '\r';
  }

  // Shows the question over the screen, also after a resize, and gives
  // whether all of it was shown.
  bool Ask(const std::vector<std::string>& question, bool redraw = true) {
    if (redraw) screen_.Draw(pc_, true);
    shown_whole_ = screen_.ShowQuestion(question);
    host_.set_overlay([this, &question] { shown_whole_ = screen_.ShowQuestion(question); });
    return shown_whole_;
  }

  // The reader's key for the question on the screen. Keys typed before it
  // was drawn and in the moment after are dropped, from the BIOS buffer too.
  Key Answer(bool settle = true) {
    std::optional<Key> key;
    try {
      if (settle) {
        pc_.DiscardKeys();
        host_.DiscardTypedAhead(pc_);
        const uint64_t settled = host_.Now() + settle_microseconds;
        while (host_.ReadKey(pc_, settled)) {
        }
        host_.DiscardTypedAhead(pc_);
      }
      key = host_.ReadKey(pc_);
    } catch (...) {
      host_.set_overlay({});
      throw;
    }
    host_.set_overlay({});
    if (key->ascii == ascii::escape) {
      screen_.Draw(pc_, true);
      throw LeaveDocument();
    }
    // A terminal made too small while asking: the question was not all seen.
    if (!shown_whole_) key = Key{0, 0};
    return *key;
  }

  static constexpr uint64_t settle_microseconds = 300'000;

  ViewerOptions options_;
  Display screen_;
  KeyDecoder decoder_;
  SignalWatch signals_;
  Host host_;
  pc::Pc pc_;
  mutable std::optional<std::vector<std::string>> spooler_;
  mutable bool spooler_looked_for_ = false;
  std::optional<FileWatch> watch_;
  bool reload_pending_ = false;
  std::string watch_error_;
  bool running_command_ = false;
  bool shown_whole_ = false;
};

}  // namespace

SessionOutcome RunSession(std::span<const uint8_t> image,
                          const std::vector<std::string>& environment,
                          const ViewerOptions& options) {
  TerminalSession session(options);
  SessionOutcome outcome;
  const Outcome ended = session.Run(image, environment);
  outcome.exit_code = ended.exit_code;
  outcome.signal = ended.signal;
  outcome.write_failures = session.WriteFailures();
  outcome.watch_error = session.WatchError();
  return outcome;
}

}  // namespace tildoc::terminal
