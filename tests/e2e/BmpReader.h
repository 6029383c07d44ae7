// The 24-bit BMP reader that gives the photograph the field is drawn over.
#pragma once

#include <string>

#include "xclient/Image.h"

namespace e2e {

// An uncompressed 24-bit BMP, top row first in the result. Throws
// std::runtime_error for a file that is missing or of another kind.
xclient::Image ReadBmp24(const std::string& path);

}  // namespace e2e
