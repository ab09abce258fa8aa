// The converter's and the image loader's failures: one-line messages, shown
// as they are.
#pragma once

#include <stdexcept>
#include <string>

namespace tildoc::convert {

// A text that cannot become an image.
class ConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file that is not a valid image.
class ImageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file that cannot be read or written.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tildoc::convert
