// Watches one file for saves through inotify: the file's directory is
// watched, so an editor that saves by writing a new file and renaming it over
// the old one is seen as well as one that writes the file in place.
#pragma once

#include <string>

namespace tildoc::terminal {

class FileWatch {
 public:
  // Throws std::runtime_error naming the path when it cannot be watched.
  explicit FileWatch(const std::string& path);
  ~FileWatch();
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  // Readable when events wait; for poll().
  int fd() const { return fd_; }
  // Reads the waiting events without blocking; whether one of them was a
  // finished write of the file, or another file renamed to its name.
  bool TakeSaves();

 private:
  int fd_ = -1;
  std::string name_;
};

}  // namespace tildoc::terminal
