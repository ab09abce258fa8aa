// Whose DOS code an image carries: a reader who views it with tildoc sees
// tildoc's own viewer, which is not always the code the file runs on DOS.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tildoc::convert {

enum class ViewerOrigin : uint8_t {
  ThisVersion,  // byte for byte the viewer this tildoc builds into its images
  OtherBuild,   // laid out as tildoc lays out its images, with other code
  Unknown,      // code that no tildoc is known to have built
};

// Looks at a load image (from segment offset 0100h on) that has passed
// ImageFromExecutable's checks.
ViewerOrigin IdentifyViewer(std::span<const uint8_t> image);

// The viewer's fields of an image's template (its state with its initial
// values, its prompts, messages and tables) that differ from this tildoc's,
// by name, in the order of the layout. The host shows a document with its
// own values; DOS runs the file with these. The code regions are left to
// IdentifyViewer.
std::vector<std::string_view> ChangedViewerFields(std::span<const uint8_t> image);

// "this-version", "other-build", "unknown": for machine-readable output.
std::string_view ViewerOriginName(ViewerOrigin origin);
// One sentence for a reader.
std::string_view ViewerOriginDescription(ViewerOrigin origin);

}  // namespace tildoc::convert
