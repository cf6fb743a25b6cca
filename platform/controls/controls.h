#pragma once
// The standard controls: "Button", "Edit", "ListBox", "Static" and "tooltips_class32", plus
// the window classes behind the popup menu and the message box. Each control's own styles,
// messages and helpers are in its header beside this one.

namespace platform {

// Registers every standard control class that is not registered yet. Called once the window
// system has started (classes registered before a restart are kept or registered again,
// whichever the window system does); calling it again does nothing.
void RegisterStandardControls();

}  // namespace platform
