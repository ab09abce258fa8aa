// The emulated PC and its host: which upcall each service makes, the core
// attached to one PC at a time, and the script host's virtual time.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "convert/build.h"
#include "cpu/cpu.h"
#include "pc/pc.h"
#include "pc/run.h"
#include "pc/script.h"
#include "scenario.h"

namespace tildoc {
namespace {

// Writes down every upcall; keys come from a list, one per wait.
class RecordingHost : public pc::PcHost {
 public:
  std::vector<std::string> calls;
  std::vector<pc::Key> keys_to_give;

  uint32_t Ticks() override { return 7; }
  void Worked(pc::Pc&) override { calls.push_back("worked"); }
  void Polled(pc::Pc&, pc::Poll what) override {
    calls.push_back(what == pc::Poll::Keyboard ? "polled keyboard" : "polled clock");
  }
  void WaitsForKey(pc::Pc& pc) override {
    calls.push_back("waits");
    if (keys_to_give.empty()) throw pc::ScriptEnded();
    pc.PushKey(keys_to_give.front());
    keys_to_give.erase(keys_to_give.begin());
  }
  void KeyRead(pc::Pc&, pc::Key key) override {
    calls.push_back("read " + std::string(1, static_cast<char>(key.ascii)));
  }
  void Idle(pc::Pc&) override { calls.push_back("idle"); }
};

TEST(PcHost, HearsThePollsWithAKeyWaitingOrNot) {
  RecordingHost host;
  pc::Pc machine(host);
  pc::Key key{};
  EXPECT_FALSE(machine.KeyboardStatus(key));
  ASSERT_TRUE(machine.PushKey({'a', 0x1E}));
  // A program that spins on the key status with a key waiting still lets
  // its host look at the terminal and the clock.
  EXPECT_TRUE(machine.KeyboardStatus(key));
  EXPECT_TRUE(machine.KeyboardStatus(key));
  EXPECT_EQ(machine.TimerRead().low, 7);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"polled keyboard", "polled keyboard",
                                                  "polled keyboard", "polled clock"}));
}

// The program's block is zero beyond its image, whatever was there before:
// nothing, a write from outside, or a longer image loaded first.
TEST(Pc, EachLoadFindsItsBlockZeroBeyondTheImage) {
  const std::vector<uint8_t> image(16, 0xAB);
  const uint32_t block = uint32_t{pc::Pc::program_segment} << 4;
  const std::vector<std::pair<std::string, std::function<void(pc::Pc&)>>> befores = {
      {"nothing", [](pc::Pc&) {}},
      {"a write", [](pc::Pc& machine) { machine.At(pc::Pc::program_segment, 0x0200) = 0x55; }},
      {"a longer image",
       [](pc::Pc& machine) { machine.Load(std::vector<uint8_t>(0x8000, 0x66), {}); }},
  };
  for (const auto& [name, before] : befores) {
    RecordingHost host;
    pc::Pc machine(host);
    before(machine);
    machine.Load(image, {});
    const std::span<uint8_t> memory = machine.memory();
    EXPECT_EQ(memory[block + 0x100], 0xAB) << name;
    EXPECT_EQ(memory[block + 0x10F], 0xAB) << name;
    size_t nonzero = 0;
    for (uint32_t at = block + 0x110; at < 0xA0000; ++at) nonzero += memory[at] != 0;
    EXPECT_EQ(nonzero, 0u) << name;
  }
}

TEST(PcHost, HearsAWaitOnlyWhenTheBufferIsEmpty) {
  RecordingHost host;
  host.keys_to_give = {{'b', 0x30}};
  pc::Pc machine(host);
  ASSERT_TRUE(machine.PushKey({'a', 0x1E}));
  EXPECT_EQ(machine.KeyboardRead().ascii, 'a');
  EXPECT_EQ(machine.KeyboardRead().ascii, 'b');
  EXPECT_EQ(host.calls, (std::vector<std::string>{"read a", "idle", "waits", "read b"}));
  EXPECT_THROW(machine.KeyboardRead(), pc::ScriptEnded);
}

TEST(PcHost, HearsWorkForEveryOtherService) {
  RecordingHost host;
  pc::Pc machine(host);
  machine.VideoSetCursor(1, 2);
  machine.VideoWriteCharAttr('x', 0x1F, 3);
  machine.VideoTeletype('y');
  machine.VideoScroll(true, 1, 0x07, 0, 0, 24, 79);
  machine.PortRead(0x3DA);
  machine.StoreWord(0xB800, 0, 0x1F41);
  EXPECT_EQ(host.calls, std::vector<std::string>(6, "worked"));
}

TEST(PcHost, HasNoCommandsAndNoPrinterUnlessItSaysSo) {
  // The defaults: EXEC fails and is recorded, a printer does not open.
  RecordingHost host;
  pc::Pc machine(host);
  const uint16_t segment = pc::Pc::program_segment;
  const std::string name = "LPT1";
  for (size_t i = 0; i <= name.size(); ++i) {
    machine.At(segment, static_cast<uint16_t>(0x200 + i)) =
        i < name.size() ? static_cast<uint8_t>(name[i]) : uint8_t{0};
  }
  uint16_t handle = 0;
  EXPECT_FALSE(machine.DosCreate(segment, 0x200, handle));
  EXPECT_FALSE(machine.DosExecute(segment, 0x200, segment, 0x300));
  ASSERT_EQ(machine.exec_requests().size(), 1u);
  EXPECT_FALSE(machine.exec_requests()[0].ran);
}

// Two PCs with their documents loaded: running either shows its own.
enum class Build { Host, Cpu };

void PrintTo(Build build, std::ostream* out) { *out << (build == Build::Host ? "host" : "cpu"); }

class TwoPcs : public ::testing::TestWithParam<Build> {};

TEST_P(TwoPcs, EachRunDrawsItsOwnDocument) {
  test::Scenario first_document;
  first_document.document = "First document\n";
  test::Scenario second_document;
  second_document.document = "Second document\n";
  const convert::BuildResult first_built = test::BuildDocument(first_document);
  const convert::BuildResult second_built = test::BuildDocument(second_document);
  pc::ScriptHost first_host({});
  pc::ScriptHost second_host({});
  pc::Pc first(first_host);
  pc::Pc second(second_host);
  first.Load(first_built.image, {});
  second.Load(second_built.image, {});
  auto run = [&](pc::Pc& machine, const convert::BuildResult& built) {
    if (GetParam() == Build::Cpu) return cpu::RunOnCpu(machine, built.exe);
    return pc::RunHostViewer(machine);
  };
  auto row = [](pc::Pc& machine, int number) {
    return test::Capture(machine, std::nullopt).Row(number);
  };
  // The first one loaded runs first, then the other, then the first again.
  run(first, first_built);
  EXPECT_EQ(row(first, 1), "First document");
  EXPECT_EQ(row(second, 1), "");
  run(second, second_built);
  EXPECT_EQ(row(second, 1), "Second document");
  EXPECT_EQ(row(first, 1), "First document");
}

INSTANTIATE_TEST_SUITE_P(Builds, TwoPcs, ::testing::Values(Build::Host, Build::Cpu),
                         [](const ::testing::TestParamInfo<Build>& build) {
                           return build.param == Build::Host ? "Host" : "Cpu";
                         });

TEST(AttachedPc, NestsAndLeavesNoneAttachedAtTheEnd) {
  pc::ScriptHost host({});
  pc::Pc outer(host);
  pc::Pc inner(host);
  {
    pc::AttachedPc attach_outer(outer);
    {
      pc::AttachedPc attach_inner(inner);
      bios::SetCursor(3, 4);
    }
    bios::SetCursor(5, 6);
  }
  EXPECT_EQ(inner.cursor().row, 3);
  EXPECT_EQ(outer.cursor().row, 5);
  EXPECT_THROW(bios::SetCursor(0, 0), std::logic_error);
}

TEST(PcHost, SeesALoopingDocumentAfterItsRun) {
  for (const auto& [document, loops] :
       {std::pair{"~/Tloop\n", true}, std::pair{"~/Wwaits\n~/Thome\n", false},
        std::pair{"plain\n", false}}) {
    test::Scenario scenario;
    scenario.document = document;
    const convert::BuildResult built = test::BuildDocument(scenario);
    pc::ScriptHost host(pc::ParseKeyScript("a b"), 50);
    pc::Pc machine(host);
    machine.Load(built.image, {});
    EXPECT_EQ(pc::RunHostViewer(machine), std::nullopt) << document;
    EXPECT_EQ(machine.DocumentLoops(), loops) << document;
  }
}

TEST(PcHost, ALoopingDocumentWaitsForAKeyInsteadOfSpinning) {
  // Once the loop is seen, its next continuation waits for a key: the host is
  // asked to wait, and the program does less than a tick's work in all while
  // the reader takes thousands of ticks to press Esc.
  class Counting : public pc::ScriptHost {
   public:
    using ScriptHost::ScriptHost;
    void Worked(pc::Pc& pc) override {
      ++worked;
      ScriptHost::Worked(pc);
    }
    void WaitsForKey(pc::Pc& pc) override {
      ++waits;
      ScriptHost::WaitsForKey(pc);
    }
    size_t worked = 0;
    size_t waits = 0;
  };
  for (const char* document : {"~/Tloop\n", "a\n~#3here~/3\n", "a\n~/{zzz}\nzzz\n"}) {
    test::Scenario scenario;
    scenario.document = document;
    const convert::BuildResult built = test::BuildDocument(scenario);
    Counting host(pc::ParseKeyScript("wait:5000 Esc"));
    pc::Pc machine(host);
    machine.Load(built.image, {});
    EXPECT_EQ(pc::RunHostViewer(machine), 0) << document;
    EXPECT_TRUE(machine.DocumentLoops()) << document;
    EXPECT_GE(host.waits, 1u) << document;
    // A few drawings before the loop is seen, then it waits: a spinning
    // document would draw on for all 5000 ticks.
    EXPECT_LT(host.worked, 1024u) << document;
  }
}

// The script host's time.

TEST(ScriptHost, WorkPassesNoTime) {
  pc::ScriptHost host(pc::ParseKeyScript("wait:5 a"));
  pc::Pc machine(host);
  // However many calls a drawing takes, the clock and the keys stay.
  for (int i = 0; i < 100'000; ++i) machine.VideoSetCursor(0, 0);
  EXPECT_EQ(host.Ticks(), 0u);
  EXPECT_EQ(machine.buffered_keys(), 0u);
  // Looking at the keyboard again and again is waiting: the key comes.
  int polls = 0;
  bios::Key key{};
  while (!machine.KeyboardStatus(key)) ASSERT_LT(++polls, 100) << "the key never came";
  EXPECT_EQ(host.Ticks(), 5u);
}

// The time a program takes to act on a key (drawing a page, say) does not
// eat into the wait before the next: that counts from its first look for a
// key once it has read every key before.
TEST(ScriptHost, AWaitCountsFromTheFirstLookAfterTheKeysBeforeAreRead) {
  pc::ScriptHost host(pc::ParseKeyScript("a wait:3 b"));
  pc::Pc machine(host);
  pc::Key key{};
  ASSERT_TRUE(machine.KeyboardStatus(key));  // "a" is typed at once
  // Ten ticks of looks at the buffer with "a" in it start no wait.
  while (host.Ticks() < 10) ASSERT_TRUE(machine.KeyboardStatus(key));
  EXPECT_EQ(machine.KeyboardRead().ascii, 'a');
  // Ten ticks on the clock alone: no look for a key, so no "b" yet.
  const uint32_t read = host.Ticks();
  while (host.Ticks() < read + 10) machine.TimerRead();
  EXPECT_EQ(machine.buffered_keys(), 0u) << "pressed before the program looked";
  // A wait for a key with the buffer empty is a look too: the clock moves
  // on to three ticks after it.
  const uint32_t looked = host.Ticks();
  EXPECT_EQ(machine.KeyboardRead().ascii, 'b');
  EXPECT_EQ(host.Ticks(), looked + 3);
}

// Keys without a wait between them are typed together, however long the
// program takes over the first.
TEST(ScriptHost, KeysWithoutAWaitAreTypedAhead) {
  pc::ScriptHost host(pc::ParseKeyScript("wait:2 a b c"));
  pc::Pc machine(host);
  EXPECT_EQ(machine.KeyboardRead().ascii, 'a');
  EXPECT_EQ(machine.buffered_keys(), 2u);
}

TEST(ScriptHost, RepeatedPollsPassWholeTicksWithWorkBetween) {
  // A looping document looks at the keyboard once a drawing.
  pc::ScriptHost host({});
  pc::Pc machine(host);
  bios::Key key{};
  machine.KeyboardStatus(key);
  const uint32_t start = host.Ticks();
  for (int i = 0; i < 8; ++i) {
    machine.VideoSetCursor(0, 0);
    machine.KeyboardStatus(key);
  }
  EXPECT_EQ(host.Ticks(), start + 8);
  // A poll of the other kind between is no repeat.
  machine.TimerRead();
  machine.KeyboardStatus(key);
  EXPECT_EQ(host.Ticks(), start + 8);
}

TEST(ScriptHost, RepeatedPollsLetWholeTicksPass) {
  pc::ScriptHost host({});
  pc::Pc machine(host);
  machine.TimerRead();
  const uint32_t start = host.Ticks();
  for (int i = 0; i < 8; ++i) machine.TimerRead();
  EXPECT_EQ(host.Ticks(), start + 8);
}

TEST(ScriptHost, EndsAProgramThatNeverReadsAKey) {
  // Done with the script, and the program only polls.
  pc::ScriptHost done(pc::ParseKeyScript("a"));
  pc::Pc machine(done);
  EXPECT_THROW(for (;;) machine.TimerRead(), pc::ScriptEnded);
  EXPECT_GT(done.Ticks(), pc::ScriptHost::default_idle_limit);

  // A program that only works never looks for its keys.
  pc::ScriptHost spinning(pc::ParseKeyScript("wait:5 a"));
  pc::Pc busy(spinning);
  uint64_t calls = 0;
  EXPECT_THROW(for (;; ++calls) busy.VideoSetCursor(0, 0), pc::ScriptEnded);
  EXPECT_EQ(calls, pc::ScriptHost::most_work_unseen);

  // Keys the full buffer cannot take do not keep it going for ever either.
  std::string keys;
  for (int i = 0; i < 20; ++i) keys += "a ";
  pc::ScriptHost stuck(pc::ParseKeyScript(keys));
  pc::Pc full(stuck);
  EXPECT_THROW(for (;;) full.TimerRead(), pc::ScriptEnded);
  EXPECT_EQ(full.buffered_keys(), pc::Pc::key_buffer_size);
}

TEST(ScriptHost, ReadingKeysKeepsTheRunGoing) {
  pc::ScriptHost host(pc::ParseKeyScript("a"));
  pc::Pc machine(host);
  machine.KeyboardRead();
  // Well within the limit after the last key was read, the program goes on.
  for (uint32_t i = 0; i < 500; ++i) machine.TimerRead();
  EXPECT_GE(host.Ticks(), 499u);
  EXPECT_THROW(machine.KeyboardRead(), pc::ScriptEnded);
}

// The clock is 32 bits: waits that add up past the script's limit would
// press a key before the one ahead of it.
TEST(KeyScript, RefusesWaitsThatAddUpPastItsLimit) {
  std::string waits;
  for (int i = 0; i < 1366; ++i) waits += "wait:1572016 ";
  std::vector<pc::ScriptedKey> keys = pc::ParseKeyScript("a " + waits + "b");
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[1].moment, 1366u * 1572016u);
  EXPECT_THROW(pc::ParseKeyScript("a " + waits + "wait:1572016 b"), pc::ScriptError);
}

}  // namespace
}  // namespace tildoc
