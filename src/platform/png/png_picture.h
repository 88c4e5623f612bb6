#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/picture_file.h"

namespace kestrel::platform {

// Decodes a PNG file of any colour type and depth as its pixels hold them:
// a transparent colour (tRNS) becomes alpha 0, compared at the file's own
// depth; 16-bit channels keep their high byte; no gamma is applied.
bool decode_png(std::span<const std::uint8_t> bytes, Picture& out, std::string& error);

}  // namespace kestrel::platform
