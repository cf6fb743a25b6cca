// GIF through giflib: the first frame only, laid on a canvas of the logical screen's size,
// with the transparent colour of the graphics control extension before it.
#include <gif_lib.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/decode/decode_internal.h"

namespace platform::decode {
namespace {

struct MemoryInput {
  std::string_view bytes;
  size_t position = 0;
};

int ReadFromMemory(GifFileType* gif, GifByteType* out, int length) {
  auto* input = static_cast<MemoryInput*>(gif->UserData);
  if (length <= 0) return 0;
  size_t n = std::min(static_cast<size_t>(length), input->bytes.size() - input->position);
  std::memcpy(out, input->bytes.data() + input->position, n);
  input->position += n;
  return static_cast<int>(n);
}

struct CloseGif {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

// Reads extensions up to the first image; gives that image's transparent colour index, or
// NO_TRANSPARENT_COLOR. False when the file ends or breaks before any image.
bool SkipToFirstImage(GifFileType* gif, int& transparent) {
  transparent = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
    if (type == IMAGE_DESC_RECORD_TYPE) return true;
    if (type != EXTENSION_RECORD_TYPE) return false;
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
    if (code == GRAPHICS_EXT_FUNC_CODE && block) {
      GraphicsControlBlock control;
      if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
        transparent = control.TransparentColor;
    }
    while (block) {
      if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
    }
  }
}

}  // namespace

std::optional<Pixels> DecodeGif(std::string_view bytes) {
  MemoryInput input{bytes};
  int error = 0;
  std::unique_ptr<GifFileType, CloseGif> gif(DGifOpen(&input, ReadFromMemory, &error));
  if (!gif) return std::nullopt;

  int transparent = NO_TRANSPARENT_COLOR;
  if (!SkipToFirstImage(gif.get(), transparent)) return std::nullopt;
  if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return std::nullopt;

  const GifImageDesc& frame = gif->Image;
  const ColorMapObject* colors = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  if (!colors || frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0)
    return std::nullopt;
  // A first frame that reaches past the logical screen widens the canvas, as viewers do.
  const int64_t width = std::max<int64_t>(gif->SWidth, int64_t{frame.Left} + frame.Width);
  const int64_t height = std::max<int64_t>(gif->SHeight, int64_t{frame.Top} + frame.Height);
  if (!WithinPixelBudget(width, height)) return std::nullopt;

  std::vector<uint32_t> palette(256, 0);  // indices past the colour map stay transparent
  for (int i = 0; i < colors->ColorCount && i < 256; ++i) {
    const GifColorType& c = colors->Colors[i];
    palette[static_cast<size_t>(i)] = OpaqueArgb(c.Red, c.Green, c.Blue);
  }
  if (transparent >= 0 && transparent < 256) palette[static_cast<size_t>(transparent)] = 0;

  Pixels out;
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.argb.assign(static_cast<size_t>(width * height), 0);
  std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
  auto readRow = [&](int y) {
    if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR) return false;
    uint32_t* dst = &out.argb[static_cast<size_t>((int64_t{frame.Top} + y) * width + frame.Left)];
    for (int x = 0; x < frame.Width; ++x) dst[x] = palette[line[static_cast<size_t>(x)]];
    return true;
  };
  if (frame.Interlace) {
    // Rows come in four passes: every 8th from 0, every 8th from 4, every 4th from 2, every
    // 2nd from 1.
    static constexpr int kStart[] = {0, 4, 2, 1};
    static constexpr int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
      for (int y = kStart[pass]; y < frame.Height; y += kStep[pass]) {
        if (!readRow(y)) return std::nullopt;
      }
    }
  } else {
    for (int y = 0; y < frame.Height; ++y) {
      if (!readRow(y)) return std::nullopt;
    }
  }
  return out;
}

}  // namespace platform::decode
