/*
 * Keeps a use count for each image the kit decoded, so an image shared by several windows is
 * disposed only when the last window lets it go. StoreImage adds to the count when an image is
 * stored and lets go of the one it replaces. ReleaseControlResources clears each image property of
 * a dying window and lets it go. Caller images never enter the count, so letting go of them does
 * nothing.
 */
#include "kit/control_resources.h"

#include <unordered_map>

#include "kit/properties.h"
#include "platform/gdi.h"
#include "platform/image.h"
#include "platform/window.h"

namespace kit {
namespace {

using namespace platform;

// Kit-made images and how many window properties hold each.
std::unordered_map<Himage, int>& KitImageUses() {
  static auto* uses = new std::unordered_map<Himage, int>;
  return *uses;
}

// Only a counted image is disposed, and only when its count reaches zero; a handle absent from the
// map is left alone.
void LetGo(Himage image) {
  auto& uses = KitImageUses();
  auto it = uses.find(image);
  if (it == uses.end() || --it->second > 0) return;
  uses.erase(it);
  DisposeImage(image);
}

constexpr std::string_view kImageKeys[] = {kBackImageKey, kNormalImageKey, kHoverImageKey,
                                           kDownImageKey, kDisabledImageKey};

}  // namespace

bool StoreImage(Hwnd window, std::string_view key, Himage image, ImageOwner owner) {
  auto& uses = KitImageUses();
  // Read before the new image is stored, so it can be let go only once the store has succeeded.
  const Himage replaced = Himage(GetProp(window, key));
  if (!SetProp(window, key, image)) {
    if (owner == ImageOwner::Kit && image && !uses.count(image)) DisposeImage(image);
    return false;
  }
  // A kit-made image a caller read back and set on another window counts there too.
  if (image && (owner == ImageOwner::Kit || uses.count(image))) ++uses[image];
  if (replaced) LetGo(replaced);
  return true;
}

void ReleaseControlResources(Hwnd window) {
  // Each property is zeroed before its handle is freed, so no property is left holding a freed
  // handle.
  if (const Hbitmap cache = Hbitmap(GetProp(window, kCacheBitmapKey))) {
    SetProp(window, kCacheBitmapKey, 0);
    DeleteObject(cache);
  }
  for (std::string_view key : kImageKeys) {
    if (const Himage image = Himage(GetProp(window, key))) {
      SetProp(window, key, 0);
      LetGo(image);
    }
  }
}

}  // namespace kit
