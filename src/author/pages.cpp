#include "author/pages.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <utility>

#include "core/image/keys.h"
#include "core/image/layout.h"
#include "pc/run.h"
#include "text/cp437.h"

namespace tildoc::cli {
namespace {

constexpr pc::Key page_down{0x00, scan::page_down};
constexpr pc::Key space{' ', 0x39};

struct Snapshot {
  render::TextScreen screen;
  uint16_t top_line;
  uint16_t column_offset;
  bool operator==(const Snapshot& other) const {
    return screen.characters == other.screen.characters &&
           screen.attributes == other.screen.attributes && top_line == other.top_line &&
           column_offset == other.column_offset &&
           (screen.cursor.has_value() == other.screen.cursor.has_value()) &&
           (!screen.cursor || (screen.cursor->row == other.screen.cursor->row &&
                               screen.cursor->column == other.screen.cursor->column));
  }
};

// Plays the script on the virtual clock as tildoc run does, then pages. When
// the viewer waits for a key, a Space answers it. The main loop reads a Space
// and, finding no command in it, waits again at once, without a service call
// between; a "W" or a "press any key" that took it goes on drawing first. So
// a wait right after a Space with nothing between is the main loop's: the
// page is shown, and a PgDn goes on. The viewer is also at rest when it polls
// the clock or the keyboard again and again with nothing between and no key
// waiting: an auto-scroll, which the PgDn stops.
class PagingHost : public pc::PcHost {
 public:
  static constexpr uint32_t idle_limit = pc::ScriptHost::default_idle_limit;
  static constexpr uint32_t units_per_tick = pc::ScriptHost::units_per_tick;
  // Paging tells rest from drawing by the time drawing takes.
  static constexpr uint32_t work_units = units_per_tick / 1024;
  // Repeated polls that mean a waiting loop rather than two commands that
  // each look at the keyboard.
  static constexpr int polls_at_rest = 3;
  // Every key goes in at a whole period of the slowest auto-scroll, so an
  // auto-scroll takes exactly one step before it sees the key.
  static constexpr uint32_t key_alignment = 256;
  // Keys answered in a row without the viewer coming to rest.
  static constexpr int most_answers = 1000;

  PagingHost(std::vector<pc::ScriptedKey> keys, bool with_cursor)
      : keys_(std::move(keys)), with_cursor_(with_cursor) {}

  std::function<bool(pc::Pc&, pc::ExecRequest&)> execute;

  uint32_t Ticks() override { return ticks_; }

  void Worked(pc::Pc& pc) override {
    nothing_since_read_ = false;
    last_poll_.reset();
    repeats_ = 0;
    Pass(pc, work_units);
  }

  void Polled(pc::Pc& pc, pc::Poll what) override {
    nothing_since_read_ = false;
    const bool again = last_poll_ == what;
    last_poll_ = what;
    repeats_ = again ? repeats_ + 1 : 0;
    if (what == pc::Poll::Keyboard) keys_.Looked(ticks_, pc);
    Pass(pc, again ? units_per_tick - units_ : pc::ScriptHost::poll_units);
    if (!again || Scripted() || pc.buffered_keys() != 0 || repeats_ < polls_at_rest) return;
    RecordPage(pc);
    Press(pc, page_down);
  }

  void WaitsForKey(pc::Pc& pc) override {
    last_poll_.reset();
    repeats_ = 0;
    if (Scripted()) {
      keys_.Looked(ticks_, pc);
      if (const std::optional<uint32_t> due = keys_.Due(ticks_); due && *due > ticks_) {
        ticks_ = *due;
        units_ = 0;
      }
      Deliver(pc);
      return;
    }
    if (space_read_ && nothing_since_read_) {
      RecordPage(pc);
      Press(pc, page_down);
      return;
    }
    if (++answers_ > most_answers) {
      throw NoRest("the document waits for key after key and never comes to rest");
    }
    Press(pc, space);
  }

  void KeyRead(pc::Pc&, pc::Key) override {
    last_poll_.reset();
    last_read_ = ticks_;
    // In paging, the buffer holds only the one key pressed last.
    space_read_ = space_pressed_;
    space_pressed_ = false;
    nothing_since_read_ = true;
  }

  bool Execute(pc::Pc& pc, pc::ExecRequest& request) override {
    return execute ? execute(pc, request) : false;
  }

  std::vector<Page>& pages() { return pages_; }
  // The screen the program left when it ended, a page of its own if the
  // reader sees something new there.
  void Ended(const pc::Pc& pc) {
    Snapshot last = Take(pc);
    if (pages_.empty() || !(Of(pages_.back()) == last)) Record(last);
  }

 private:
  bool Scripted() const { return !keys_.done(); }

  Snapshot Take(const pc::Pc& pc) const {
    return {CaptureScreen(pc, with_cursor_), pc.SegmentWord(layout::top_line.offset),
            pc.SegmentWord(layout::column_offset.offset)};
  }

  static Snapshot Of(const Page& page) {
    return {page.screen, static_cast<uint16_t>(page.top_line),
            static_cast<uint16_t>(page.column_offset)};
  }

  void Record(const Snapshot& snapshot) {
    pages_.push_back({snapshot.screen, static_cast<int16_t>(snapshot.top_line),
                      static_cast<int16_t>(snapshot.column_offset)});
  }

  // A page is shown: recorded, unless the view came back to a place seen
  // before (or did not move), which ends the paging.
  void RecordPage(const pc::Pc& pc) {
    answers_ = 0;
    repeats_ = 0;
    Snapshot now = Take(pc);
    if (!seen_.insert({now.top_line, now.column_offset}).second) throw pc::ScriptEnded();
    Record(now);
  }

  void Press(pc::Pc& pc, pc::Key key) {
    space_pressed_ = key.ascii == space.ascii && key.scan == space.scan;
    ticks_ = (ticks_ / key_alignment + 1) * key_alignment;
    units_ = 0;
    last_read_ = ticks_;
    pc.PushKey(key);
  }

  void Deliver(pc::Pc& pc) {
    if (keys_.Press(pc, ticks_)) last_read_ = ticks_;
    if (ticks_ > last_read_ && ticks_ - last_read_ > idle_limit) {
      if (Scripted()) throw pc::ScriptEnded();  // the buffer stays full: as tildoc run
      throw NoRest("the document keeps drawing by itself and never waits for a key");
    }
  }

  void Pass(pc::Pc& pc, uint32_t units) {
    units_ += units;
    if (units_ >= units_per_tick) {
      ticks_ += units_ / units_per_tick;
      units_ %= units_per_tick;
    }
    Deliver(pc);
  }

  pc::KeySchedule keys_;
  bool with_cursor_;
  uint32_t ticks_ = 0;
  uint32_t units_ = 0;
  uint32_t last_read_ = 0;
  std::optional<pc::Poll> last_poll_;
  int repeats_ = 0;
  int answers_ = 0;
  bool space_pressed_ = false;
  bool space_read_ = false;
  bool nothing_since_read_ = false;
  std::set<std::pair<uint16_t, uint16_t>> seen_;
  std::vector<Page> pages_;
};

}  // namespace

render::TextScreen CaptureScreen(const pc::Pc& pc, bool with_cursor) {
  render::TextScreen screen;
  for (uint8_t row = 0; row < render::text_rows; ++row) {
    for (uint8_t column = 0; column < render::text_columns; ++column) {
      const pc::Cell cell = pc.cell(row, column);
      const size_t index = size_t{row} * render::text_columns + column;
      screen.characters[index] = cell.character;
      screen.attributes[index] = cell.attribute;
    }
  }
  screen.monochrome = pc.video_mode() == 7;
  const auto cursor = pc.cursor();
  if (with_cursor && cursor.row < render::text_rows && cursor.column < render::text_columns) {
    screen.cursor = render::TextScreen::Cursor{cursor.row, cursor.column};
  }
  return screen;
}

std::vector<Page> CollectPages(std::span<const uint8_t> image,
                               const std::vector<pc::ScriptedKey>& keys, const PcSetup& setup) {
  PagingHost host(keys, setup.with_cursor);
  pc::Pc machine(host);
  Prepare(machine, image, setup, host.execute);
  if (pc::RunHostViewer(machine).has_value()) host.Ended(machine);
  return std::move(host.pages());
}

std::string PageName(size_t number, const Page& page) {
  std::string name =
      "page " + std::to_string(number) + ": line " + std::to_string(page.top_line + 1);
  if (page.column_offset != 0) name += ", column " + std::to_string(page.column_offset + 1);
  return name;
}

}  // namespace tildoc::cli
