#include "platform/decode/decode.h"

namespace platform {

ImageKind DetectImageKind(std::string_view) { return ImageKind::None; }

std::optional<Pixels> DecodeImage(std::string_view) { return std::nullopt; }

}  // namespace platform
