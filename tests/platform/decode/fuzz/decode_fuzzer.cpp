// libFuzzer harness for the image decoders. scripts/fuzz.sh builds it once per format, naming
// the decoder in FUZZ_DECODER: DecodeBmp, DecodeIcon or DecodePcx for the ones we read by
// hand, platform::DecodeImage (the window system's entry, which picks the decoder by the
// leading bytes) for PNG, JPEG and GIF.
#include <cstdint>
#include <cstdlib>

#include "platform/decode/decode_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace platform::decode;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto pixels = FUZZ_DECODER(bytes);
  if (pixels) {
    // A picture that comes out must be whole and premultiplied.
    if (!WithinPixelBudget(pixels->width, pixels->height) ||
        pixels->argb.size() != size_t(pixels->width) * size_t(pixels->height))
      std::abort();
    for (uint32_t p : pixels->argb) {
      uint32_t a = p >> 24;
      if ((p >> 16 & 0xFF) > a || (p >> 8 & 0xFF) > a || (p & 0xFF) > a) std::abort();
    }
  }
  return 0;
}
