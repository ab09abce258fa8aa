// What the fuzz targets share: the emulated PC runs of the viewer, bounded,
// random key scripts, and how a finding is reported. Every target reaches the
// emulated PC through here only.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <span>
#include <string>

#include "convert/build.h"
#include "scenario.h"

namespace tildoc::fuzz {

enum class Viewer : uint8_t { Host, Dos };

// The runs end as `tildoc run` does, but after 25 idle ticks instead of 1000:
// a document that loops keeps the DOS program on the emulated CPU busy for
// about a second under the sanitizers for every hundred ticks it spins.
inline constexpr uint32_t idle_ticks = 25;

// Upcalls of the emulated PC to its host in one run. Time passes at the
// viewer's polls and waits only, and the script host ends a run that works
// without looking at either; a viewer still running after this many upcalls
// has outlived any key script of these targets (at most 16 keys and 12-tick
// waits, then the idle ticks) by far.
inline constexpr uint64_t max_upcalls = 4'000'000;

// Runs the viewer on an emulated PC loaded with image (and, for the DOS
// program, its executable exe) in the given video mode, driven by the key
// script, and captures what it leaves. A run that goes past max_upcalls, a
// fault of the DOS program or any exception but the run's normal ends is a
// finding (see Fail).
test::RunResult RunViewer(Viewer viewer, std::span<const uint8_t> image,
                          std::span<const uint8_t> exe, const std::string& keys, uint8_t mode);

// Which keys a random script may press.
enum class Keys : uint8_t {
  All,
  // No key that ends a prompt's field (ASCII 0Dh): a checked image's fields
  // and scan table are the input's, and a preset file name must never be
  // written.
  NoFieldEntry,
};

// A key script of at most max_tokens keys and waits, chosen by data. A file
// that the viewer's T command writes gets a name without a directory: run
// the targets in a scratch directory (run.sh does).
std::string RandomKeyScript(FuzzedDataProvider& data, size_t max_tokens, Keys keys);

// Prints what went wrong and aborts, so libFuzzer keeps the input as a crash.
[[noreturn]] void Fail(const std::string& what);

}  // namespace tildoc::fuzz
