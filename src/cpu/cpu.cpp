#include "cpu/cpu.h"

#include <unicorn/unicorn.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <string>

#include "core/image/layout.h"
#include "cpu/machine.h"
#include "text/binary.h"

namespace tildoc::cpu {

namespace {

std::string Bytes(int count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

// What the MZ header says about loading and starting the program.
struct ExeHeader {
  uint32_t load_size;   // bytes of the load image
  uint32_t block_size;  // bytes of the memory block from the PSP on
  uint16_t cs, ip, ss, sp;
};

ExeHeader ReadHeader(std::span<const uint8_t> exe) {
  if (exe.size() < 0x1C || exe[0] != 'M' || exe[1] != 'Z') {
    throw std::invalid_argument("not an MZ executable");
  }
  const uint32_t last_page = text::WordAt(exe, 0x02);
  const uint32_t pages = text::WordAt(exe, 0x04);
  const uint32_t header_size = uint32_t{text::WordAt(exe, 0x08)} * 16;
  const uint32_t file_size = pages * 512 - (last_page ? 512 - last_page : 0);
  if (text::WordAt(exe, 0x06) != 0) throw std::invalid_argument("the executable has relocations");
  if (file_size > exe.size() || header_size > file_size) {
    throw std::invalid_argument("the executable's header does not match its size");
  }
  ExeHeader header{};
  header.load_size = file_size - header_size;
  const uint32_t paragraphs = (header.load_size + 15) / 16 + text::WordAt(exe, 0x0A);
  header.block_size = 0x100 + paragraphs * 16;
  const auto load_segment = static_cast<uint16_t>(pc::Pc::program_segment + 0x10);
  header.ss = static_cast<uint16_t>(load_segment + text::WordAt(exe, 0x0E));
  header.sp = text::WordAt(exe, 0x10);
  header.ip = text::WordAt(exe, 0x14);
  header.cs = static_cast<uint16_t>(load_segment + text::WordAt(exe, 0x16));
  return header;
}

// A stop that ends the run normally.
struct Ended {
  std::optional<int> exit_code;
};

class Run : public Machine {
 public:
  Run(pc::Pc& pc, std::span<const uint8_t> exe, const CpuOptions& options)
      : Machine(pc), options_(options), header_(ReadHeader(exe)) {
    if (pc.SegmentWord(0) != 0x20CD) {
      throw std::logic_error("the emulated PC holds no loaded program");
    }
    load_image_ = exe.subspan(size_t{text::WordAt(exe, 0x08)} * 16, header_.load_size);

    uc_engine* engine = nullptr;
    if (uc_open(UC_ARCH_X86, UC_MODE_16, &engine) != UC_ERR_OK) {
      throw std::runtime_error("the CPU emulator cannot start");
    }
    engine_.reset(engine);
    uc_ = engine;
    MapMemory();
    AddHooks();
  }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  CpuRun Go() {
    SetStartRegisters();
    const uc_err error = uc_emu_start(uc_, Linear(header_.cs, header_.ip), ~uint64_t{0},
                                      static_cast<uint64_t>(options_.time_limit.count()) * 1000, 0);
    if (failure_) std::rethrow_exception(failure_);
    if (ended_) return {ended_->exit_code, instructions_, lowest_stack_};
    if (error != UC_ERR_OK) {
      throw CpuFault(std::string(uc_strerror(error)) + Place() + access_);
    }
    throw CpuFault("the program ran past the time limit" + Place());
  }

 private:
  void MapMemory() {
    uint8_t* memory = pc_.memory().data();
    const uint32_t block = Linear(pc::Pc::program_segment, 0);
    block_end_ = RoundUp(block + header_.block_size);
    if (block_end_ > 0xA0000) throw CpuFault("the program's memory block does not fit in memory");
    const uint32_t frame = Linear(pc_.frame_segment(), 0);
    // Page 0 holds the vector table, the BIOS data and the environment block.
    static_assert(Linear(pc::Pc::environment_segment, pc::Pc::environment_size) <= page_size);
    if (uc_mem_map_ptr(uc_, 0, page_size, UC_PROT_ALL, memory) != UC_ERR_OK ||
        uc_mem_map_ptr(uc_, block, block_end_ - block, UC_PROT_ALL, memory + block) != UC_ERR_OK ||
        uc_mem_map_ptr(uc_, frame, page_size, UC_PROT_ALL, memory + frame) != UC_ERR_OK) {
      throw std::runtime_error("the CPU emulator cannot map the PC's memory");
    }
  }

  void Guard(uint16_t first, uint32_t end, const char* what) {
    if (end <= first) return;
    guards_.push_back(
        {Linear(pc::Pc::program_segment, first), Linear(pc::Pc::program_segment, end), what});
  }

  void AddHooks() {
    uc_hook hook;
    uc_hook_add(uc_, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(&Run::OnInterrupt), this, 1, 0);
    uc_hook_add(uc_, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(&Run::OnIn), this, 1, 0,
                UC_X86_INS_IN);
    uc_hook_add(uc_, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(&Run::OnOut), this, 1, 0,
                UC_X86_INS_OUT);
    uc_hook_add(uc_, &hook, UC_HOOK_INSN_INVALID, reinterpret_cast<void*>(&Run::OnInvalid), this, 1,
                0);
    uc_hook_add(uc_, &hook, UC_HOOK_MEM_UNMAPPED, reinterpret_cast<void*>(&Run::OnUnmapped), this,
                1, 0);
    // Every push and call lands in the stack area below the initial stack
    // pointer: its lowest write is the stack's depth.
    uc_hook_add(uc_, &hook, UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(&Run::OnStackWrite), this,
                Linear(pc::Pc::program_segment, layout::stack_area.offset),
                Linear(pc::Pc::program_segment, layout::initial_stack_pointer + 1));
    if (options_.count_instructions) {
      uc_hook_add(uc_, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(&Run::OnInstruction), this, 1,
                  0);
    }

    // The direct output path stores words into the frame buffer; the PC sees
    // each store as the host core's StoreWord call.
    const uint32_t frame = Linear(pc_.frame_segment(), 0);
    uc_hook_add(uc_, &hook, UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(&Run::OnFrameWrite), this,
                frame, frame + page_size - 1);

    // What no program of this layout writes.
    Guard(layout::startup_code.offset, layout::video_segment.offset,
          "the start-up code, banner and messages");
    Guard(layout::write_prompt.offset, layout::write_prompt.end(), "the write prompt");
    Guard(layout::scan_table.offset, layout::header_text.offset, "the scan table");
    Guard(layout::goto_prompt.offset, layout::goto_prompt.end(), "the go-to prompt");
    Guard(layout::find_prompt.offset, layout::find_prompt.end(), "the find prompt");
    Guard(layout::document_length.offset, layout::stack_area.offset, "the document's fields");
    Guard(layout::code_paragraphs.offset, layout::document_start, "the code's size");
    const uint32_t text_end =
        layout::document_start + pc_.SegmentWord(layout::document_length.offset);
    const uint32_t table_end = text_end + 2u * pc_.SegmentWord(layout::line_count.offset);
    if (table_end > 0x10000) Fault("the document's fields point past the segment");
    Guard(layout::document_start, table_end, "the document and its LineTable");
    for (const auto& [first, end] : options_.read_only)
      Guard(first, end, "the program's constants");
    // The code, after the LineTable on a paragraph boundary, all but the word
    // its entry keeps the program's segment in.
    const uint32_t code = (table_end + 15) & ~uint32_t{15};
    const uint32_t load_end = 0x100 + header_.load_size;
    if (load_end > code) {
      // A PC loaded with part of the image would run whatever lies there.
      const auto placed =
          pc_.memory().subspan(Linear(pc::Pc::program_segment, code), load_end - code);
      if (!std::equal(placed.begin(), placed.end(), load_image_.begin() + (code - 0x100))) {
        throw std::logic_error("the emulated PC does not hold the executable's code");
      }
      const uint32_t word = code + realmode::code_program_segment_word;
      guards_.push_back({Linear(pc::Pc::program_segment, code),
                         Linear(pc::Pc::program_segment, word), "the code"});
      guards_.push_back({Linear(pc::Pc::program_segment, word + 2),
                         Linear(pc::Pc::program_segment, load_end), "the code"});
    }
    for (const GuardRange& range : guards_) {
      uc_hook_add(uc_, &hook, UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(&Run::OnGuardedWrite),
                  this, range.first, range.end - 1);
    }
  }

  void SetStartRegisters() {
    // DOS starts an EXE with DS = ES = the PSP. What it leaves in the high
    // halves is not defined: garbage there shows code that relies on zero.
    Set(UC_X86_REG_CS, header_.cs);
    Set(UC_X86_REG_EIP, header_.ip);
    Set(UC_X86_REG_SS, header_.ss);
    Set(UC_X86_REG_ESP, 0xDEAD0000u | header_.sp);
    Set(UC_X86_REG_DS, pc::Pc::program_segment);
    Set(UC_X86_REG_ES, pc::Pc::program_segment);
    Set(UC_X86_REG_FS, 0);
    Set(UC_X86_REG_GS, 0);
    for (int reg : {UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX, UC_X86_REG_ESI,
                    UC_X86_REG_EDI, UC_X86_REG_EBP}) {
      Set(reg, 0xDEAD0000u);
    }
    Set(UC_X86_REG_EFLAGS, 0x0202);  // interrupts on
  }

  // The hooks run inside the emulator's C code: nothing may be thrown
  // through it, so a hook keeps what happened and stops the run.
  template <typename Body>
  void Guarded(Body body) {
    try {
      body();
    } catch (const pc::ScriptEnded&) {
      Stop({std::nullopt});
    } catch (const pc::ProgramExit& exit) {
      Stop({exit.code()});
    } catch (...) {
      if (!failure_) failure_ = std::current_exception();
      uc_emu_stop(uc_);
    }
  }
  void Stop(Ended ended) {
    if (!ended_) ended_ = ended;
    uc_emu_stop(uc_);
  }

  static void OnInterrupt(uc_engine*, uint32_t number, void* self) {
    auto* run = static_cast<Run*>(self);
    run->Guarded([&] { run->Interrupt(number); });
  }
  static uint32_t OnIn(uc_engine*, uint32_t port, int size, void* self) {
    auto* run = static_cast<Run*>(self);
    uint32_t value = 0xFF;
    run->Guarded([&] {
      if (size != 1) run->Fault("an IN of " + Bytes(size));
      value = run->pc_.PortRead(static_cast<uint16_t>(port));
    });
    return value;
  }
  static void OnOut(uc_engine*, uint32_t port, int, uint32_t, void* self) {
    auto* run = static_cast<Run*>(self);
    run->Guarded([&] { run->Fault("an OUT to port " + text::Hex(port, 4)); });
  }
  static bool OnInvalid(uc_engine*, void* self) {
    auto* run = static_cast<Run*>(self);
    run->Guarded([&] { run->Fault("an invalid instruction"); });
    return false;
  }
  static bool OnUnmapped(uc_engine*, uc_mem_type type, uint64_t address, int size, int64_t,
                         void* self) {
    auto* run = static_cast<Run*>(self);
    const char* what = type == UC_MEM_FETCH_UNMAPPED   ? "fetch"
                       : type == UC_MEM_WRITE_UNMAPPED ? "write"
                                                       : "read";
    run->access_ = ": a " + std::string(what) + " of " + Bytes(size) + " at " +
                   text::Hex(address, 5) +
                   ", outside the program's block, the frame buffer and page 0";
    return false;
  }
  // After each PUSHF of the data segment's code, the pushed FLAGS as the older
  // processor has them.
  static void OnStackWrite(uc_engine*, uc_mem_type, uint64_t address, int, int64_t, void* self) {
    auto* run = static_cast<Run*>(self);
    const auto offset = static_cast<uint16_t>(address - Linear(pc::Pc::program_segment, 0));
    run->lowest_stack_ = std::min(run->lowest_stack_, offset);
  }
  static void OnInstruction(uc_engine*, uint64_t, uint32_t, void* self) {
    ++static_cast<Run*>(self)->instructions_;
  }
  // Inside a memory hook the emulator's IP is not that of the instruction, so
  // these faults name the address alone.
  static void OnFrameWrite(uc_engine*, uc_mem_type, uint64_t address, int size, int64_t value,
                           void* self) {
    auto* run = static_cast<Run*>(self);
    run->Guarded([&] {
      const uint32_t offset = static_cast<uint32_t>(address) - Linear(run->pc_.frame_segment(), 0);
      if (size != 2 || offset % 2 != 0) {
        throw CpuFault("a store of " + Bytes(size) + " into the frame buffer at " +
                       text::Hex(offset, 4) + ", not one cell");
      }
      run->pc_.StoreWord(run->pc_.frame_segment(), static_cast<uint16_t>(offset),
                         static_cast<uint16_t>(value));
    });
  }
  static void OnGuardedWrite(uc_engine*, uc_mem_type, uint64_t address, int size, int64_t,
                             void* self) {
    auto* run = static_cast<Run*>(self);
    run->Guarded([&] {
      for (const GuardRange& range : run->guards_) {
        if (address + static_cast<uint64_t>(size) > range.first && address < range.end) {
          throw CpuFault("a write of " + Bytes(size) + " at " +
                         text::Hex(address - Linear(pc::Pc::program_segment, 0), 4) + " into " +
                         range.what);
        }
      }
    });
  }

  void Interrupt(uint32_t number) {
    // An exception arrives here too; a software interrupt has its INT
    // instruction just before CS:IP.
    const uint32_t at = Linear(Get16(UC_X86_REG_CS), Get16(UC_X86_REG_IP)) - 2;
    uint8_t instruction[2] = {};
    if (uc_mem_read(uc_, at, instruction, 2) != UC_ERR_OK || instruction[0] != 0xCD ||
        instruction[1] != number) {
      Fault("CPU exception " + std::to_string(number));
    }
    switch (number) {
      case 0x10:
        return VideoService(*this);
      case 0x16:
        return KeyboardService(*this);
      case 0x1A:
        return ClockService(*this);
      case 0x20:
        return TerminateService(*this);
      case 0x21:
        return DosService(*this);
      default:
        Unsupported(number);
    }
  }

  struct GuardRange {
    uint32_t first, end;  // linear, end exclusive
    const char* what;
  };

  struct Close {
    void operator()(uc_engine* engine) const { uc_close(engine); }
  };

  const CpuOptions& options_;
  const ExeHeader header_;
  std::span<const uint8_t> load_image_;
  std::unique_ptr<uc_engine, Close> engine_;
  std::vector<GuardRange> guards_;
  std::optional<Ended> ended_;
  std::exception_ptr failure_;
  std::string access_;
  uint64_t instructions_ = 0;
  uint16_t lowest_stack_ = 0xFFFF;
};

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// The emulator keeps a bitmap for each page whose code the program writes
// near (the data segment holds code and variables alike) and loses it when
// closed; that is the emulator's, not ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:tb_invalidate_phys_page_fast\n";
}
#endif

CpuOptions OptionsFor(const realmode::Program& program) {
  CpuOptions options;
  options.read_only.push_back({program.constants_start, program.constants_end});
  return options;
}

CpuRun RunProgram(pc::Pc& pc, std::span<const uint8_t> exe, const CpuOptions& options) {
  Run run(pc, exe, options);
  return run.Go();
}

}  // namespace tildoc::cpu
