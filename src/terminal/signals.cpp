#include "terminal/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tildoc::terminal {
namespace {

// Handlers can reach only plain globals.
volatile sig_atomic_t ending_signal_seen = 0;
volatile sig_atomic_t resize_seen = 0;
volatile sig_atomic_t stop_seen = 0;
volatile sig_atomic_t continue_seen = 0;
int wake_pipe[2] = {-1, -1};
termios restore_modes{};
char reset_bytes[256];
size_t reset_length = 0;

constexpr int ending_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer reports crashes itself; its handlers stay.
constexpr int crash_signals[] = {SIGABRT};
#else
constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
#endif

struct sigaction saved_actions[NSIG];

void Wake() {
  const char byte = 1;
  [[maybe_unused]] ssize_t ignored = write(wake_pipe[1], &byte, 1);
}

void RestoreTerminal() {
  tcsetattr(STDIN_FILENO, TCSANOW, &restore_modes);
  [[maybe_unused]] ssize_t ignored = write(STDOUT_FILENO, reset_bytes, reset_length);
}

[[noreturn]] void DieOf(int signal_number) {
  ::signal(signal_number, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal_number);
  _exit(128 + signal_number);
}

void OnEnding(int signal_number) {
  const int saved_errno = errno;
  if (ending_signal_seen != 0) {
    // The first one was not answered: the viewer is stuck, so leave from here.
    RestoreTerminal();
    DieOf(signal_number);
  }
  ending_signal_seen = signal_number;
  Wake();
  errno = saved_errno;
}

void OnResize(int) {
  const int saved_errno = errno;
  resize_seen = 1;
  Wake();
  errno = saved_errno;
}

void OnStop(int) {
  const int saved_errno = errno;
  stop_seen = 1;
  Wake();
  errno = saved_errno;
}

void OnContinue(int) {
  const int saved_errno = errno;
  continue_seen = 1;
  Wake();
  errno = saved_errno;
}

void OnCrash(int signal_number) {
  RestoreTerminal();
  DieOf(signal_number);
}

void Install(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a signal must end the wait in poll() at once.
  action.sa_flags = 0;
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

SignalWatch::SignalWatch(const termios& shell_modes, const std::string& reset) {
  restore_modes = shell_modes;
  reset_length = std::min(reset.size(), sizeof reset_bytes);
  std::memcpy(reset_bytes, reset.data(), reset_length);
  ending_signal_seen = 0;
  resize_seen = 0;
  stop_seen = 0;
  continue_seen = 0;
  if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
  }
  for (int signal_number : ending_signals)
    sigaction(signal_number, nullptr, &saved_actions[signal_number]);
  for (int signal_number : crash_signals)
    sigaction(signal_number, nullptr, &saved_actions[signal_number]);
  for (int signal_number : {SIGWINCH, SIGPIPE, SIGTSTP, SIGCONT}) {
    sigaction(signal_number, nullptr, &saved_actions[signal_number]);
  }
  for (int signal_number : ending_signals) Install(signal_number, OnEnding);
  for (int signal_number : crash_signals) Install(signal_number, OnCrash);
  Install(SIGWINCH, OnResize);
  Install(SIGTSTP, OnStop);
  Install(SIGCONT, OnContinue);
  // A print spooler that goes away must not take the viewer with it.
  ::signal(SIGPIPE, SIG_IGN);
}

SignalWatch::~SignalWatch() {
  for (int signal_number : ending_signals)
    sigaction(signal_number, &saved_actions[signal_number], nullptr);
  for (int signal_number : crash_signals)
    sigaction(signal_number, &saved_actions[signal_number], nullptr);
  for (int signal_number : {SIGWINCH, SIGPIPE, SIGTSTP, SIGCONT}) {
    sigaction(signal_number, &saved_actions[signal_number], nullptr);
  }
  close(wake_pipe[0]);
  close(wake_pipe[1]);
  wake_pipe[0] = wake_pipe[1] = -1;
}

int SignalWatch::wake_fd() const { return wake_pipe[0]; }

void SignalWatch::Drain() {
  char buffer[64];
  while (read(wake_pipe[0], buffer, sizeof buffer) > 0) {
  }
}

int SignalWatch::ending_signal() const { return ending_signal_seen; }

bool SignalWatch::TakeResize() {
  if (resize_seen == 0) return false;
  resize_seen = 0;
  return true;
}

bool SignalWatch::TakeStop() {
  if (stop_seen == 0) return false;
  stop_seen = 0;
  return true;
}

void SignalWatch::RequestStop() { stop_seen = 1; }

bool SignalWatch::TakeContinue() {
  if (continue_seen == 0) return false;
  continue_seen = 0;
  return true;
}

void SignalWatch::StopHere() {
  // The default action stops us, unless the process group is orphaned, where
  // no shell could continue us and the stop is dropped.
  ::signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);
  Install(SIGTSTP, OnStop);
}

void SignalWatch::IgnoreKeyboardSignals(bool ignore) {
  for (int signal_number : {SIGINT, SIGQUIT}) {
    if (ignore) {
      ::signal(signal_number, SIG_IGN);
    } else {
      Install(signal_number, OnEnding);
    }
  }
}

}  // namespace tildoc::terminal
