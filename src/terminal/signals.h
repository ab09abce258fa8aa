// Signals while the terminal is in the viewer's hands. A signal that ends the
// viewer (SIGTERM, SIGHUP, SIGINT, SIGQUIT), a change of size and a stop or
// continue are noted and wake the input wait through a pipe, so the viewer
// acts on them on its ordinary path and leaves the terminal as it found it. A second ending signal,
// or a crash, restores the terminal from the handler itself and ends the process.
#pragma once

#include <signal.h>
#include <termios.h>

#include <stdexcept>
#include <string>

namespace tildoc::terminal {

// Thrown out of the emulated PC's driver when a signal ends the viewer.
class TerminalSignal : public std::exception {
 public:
  explicit TerminalSignal(int signal) : signal_(signal) {}
  int signal() const { return signal_; }
  const char* what() const noexcept override { return "ended by a signal"; }

 private:
  int signal_;
};

class SignalWatch {
 public:
  // Installs the handlers; the terminal is restored with these modes and
  // this reset string should the process have to end from a handler.
  SignalWatch(const termios& shell_modes, const std::string& reset);
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Readable when a signal has come; pass to poll().
  int wake_fd() const;
  // Empties the wake pipe.
  void Drain();
  // The ending signal that came, or 0.
  int ending_signal() const;
  // Whether the terminal changed size since the last call.
  bool TakeResize();
  // Whether a stop was asked for (SIGTSTP), or the process was continued
  // after a stop (SIGCONT), since the last call.
  bool TakeStop();
  bool TakeContinue();
  // Asks for a stop as SIGTSTP does: the terminal's suspend character read
  // as a key, while the viewer's modes keep the terminal from sending it.
  void RequestStop();
  // Stops the process as SIGTSTP would have; returns once it is continued.
  void StopHere();
  // While a child program has the terminal: Ctrl-C and Ctrl-\ belong to it.
  void IgnoreKeyboardSignals(bool ignore);
};

}  // namespace tildoc::terminal
