#include "app/skin.h"

#include <memory>
#include <optional>
#include <string_view>

#include "app/assets/assets.h"
#include "app/main_window.h"
#include "kit/png_button.h"
#include "kit/png_picture_box.h"
#include "platform/gdi.h"

namespace app {
namespace {

std::unique_ptr<kit::PngPictureBox> pictureBoxObject;
std::unique_ptr<kit::PngButton> buttonObject;

struct ButtonSkin {
  std::string_view control;
  std::string_view (*normal)();
  std::string_view (*hover)();  // null: the normal image in that state too
};

// In the order they are skinned. No button has a pressed or a disabled image.
constexpr ButtonSkin kButtons[] = {
    {"searchButton", SearchNormalImage, SearchHoverImage},
    {"playButton", PlayNormalImage, nullptr},
    {"menuButton", MenuNormalImage, nullptr},
    {"prevPageButton", PrevPageNormalImage, PrevPageHoverImage},
    {"nextPageButton", NextPageNormalImage, NextPageHoverImage},
    {"exitButton", ExitNormalImage, ExitHoverImage},
};

}  // namespace

void CreateKitObjects() {
  pictureBoxObject = std::make_unique<kit::PngPictureBox>();
  buttonObject = std::make_unique<kit::PngButton>();
}

void ReleaseKitObjects() {
  pictureBoxObject.reset();
  buttonObject.reset();
}

// Every image is drawn at its natural size from the control's top-left corner and cut off at
// the control's edges: no placement code is set.
void ApplySkin() {
  if (!pictureBoxObject || !buttonObject) return;
  pictureBoxObject->Attach(MainControl("previewCaptionPanel"));
  pictureBoxObject->SetBackImageData(CaptionShadeImage());
  for (const ButtonSkin& skin : kButtons) {
    buttonObject->Attach(MainControl(skin.control));
    std::optional<std::string_view> hover;
    if (skin.hover) hover = skin.hover();
    buttonObject->SetImageData(skin.normal(), hover);
  }
}

void RepaintCaptionPanel() {
  if (pictureBoxObject && pictureBoxObject->IsValid()) {
    pictureBoxObject->Invalidate();
  } else {
    platform::InvalidateRect(MainControl("previewCaptionPanel"), nullptr, platform::Erase::No);
  }
}

}  // namespace app
