#include "terminal/terminfo.h"

#include <term.h>
#include <unistd.h>

#include <map>

namespace tildoc::terminal::terminfo {
namespace {

// Where tputs puts its bytes.
std::string* tputs_target = nullptr;

int AppendByte(int byte) {
  tputs_target->push_back(static_cast<char>(byte));
  return byte;
}

}  // namespace

bool SetUp() {
  int status = 0;
  return setupterm(nullptr, STDOUT_FILENO, &status) == 0;
}

bool Use(const std::string& type) {
  // Every entry stays set up, to the end of the program: switching back
  // costs nothing.
  static auto& entries = *new std::map<std::string, TERMINAL*>;
  if (auto found = entries.find(type); found != entries.end()) {
    set_curterm(found->second);
    return true;
  }
  TERMINAL* const before = cur_term;
  int status = 0;
  if (setupterm(type.c_str(), STDOUT_FILENO, &status) != 0) {
    set_curterm(before);
    return false;
  }
  entries.emplace(type, cur_term);
  return true;
}

std::string String(const char* name) {
  const char* value = tigetstr(name);
  // The library's own mark for a name that is not a string capability.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return value;
}

bool Flag(const char* name) { return tigetflag(name) > 0; }

int Number(const char* name) {
  const int value = tigetnum(name);
  return value >= 0 ? value : -1;
}

std::string Expand(const std::string& format, int first) {
  if (format.empty()) return {};
  const char* value = tiparm(format.c_str(), first);
  return value != nullptr ? value : std::string();
}

std::string Expand(const std::string& format, int first, int second) {
  if (format.empty()) return {};
  const char* value = tiparm(format.c_str(), first, second);
  return value != nullptr ? value : std::string();
}

void AppendPadded(std::string& out, const std::string& capability) {
  if (capability.empty()) return;
  tputs_target = &out;
  tputs(capability.c_str(), 1, AppendByte);
  tputs_target = nullptr;
}

std::string Padded(const std::string& capability) {
  std::string out;
  AppendPadded(out, capability);
  return out;
}

}  // namespace tildoc::terminal::terminfo
