#pragma once
// The main window's skin: the caption panel over the preview gets a shade that darkens
// towards its bottom edge, so the white title stays readable over any thumbnail, and the six
// buttons are drawn from PNG images by the image-control kit.

namespace app {

// The program's two kit objects, one picture box and one button, made at start-up and
// released by the exit clean-up. A kit object only refers to the window it was bound to
// last; each skinned window keeps its images in its own properties.
void CreateKitObjects();
void ReleaseKitObjects();
// Binds the kit objects to previewCaptionPanel and the six buttons of the loaded main window
// and gives each its images. Run once, first in the main window's created event.
void ApplySkin();

// Repaints the caption panel over whatever the preview picture shows now.
void RepaintCaptionPanel();

}  // namespace app
