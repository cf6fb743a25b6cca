#pragma once
// A running window system with one parent window that records what its controls tell it and
// answers their colour questions, plus helpers to drive the headless screen.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "../headless_fixture.h"
#include "platform/controls/button.h"
#include "platform/controls/edit.h"
#include "platform/controls/list_box.h"
#include "platform/controls/message_box.h"
#include "platform/controls/popup_menu.h"
#include "platform/controls/static_control.h"

namespace platform::testing {

// One WM_COMMAND or WM_NOTIFY the parent received, or a mouse message passed to it.
struct Note {
  Message message;
  Hwnd from;    // the control (WM_COMMAND, WM_NOTIFY); 0 for mouse messages
  int code;     // notification code; for mouse messages 0
  Point point;  // mouse messages: the point in the parent's client coordinates
  friend bool operator==(const Note&, const Note&) = default;
};

struct ParentRecord {
  std::vector<Note> notes;
  // Answers to WM_CTLCOLOR...: a brush (0: the default procedure) and a text colour.
  Hbrush brush = 0;
  Color text = 0;
  bool transparent = false;  // also set the DC's background mode to transparent
  // Runs inside the notification, on the GUI thread (a handler of the program).
  std::function<void(const Note&)> onNote;
  // Runs inside a colour question (the note carries the WM_CTLCOLOR... message and the
  // control, code 0), before the answer; the question is not kept in `notes`.
  std::function<void(const Note&)> onColorQuestion;
};

inline ParentRecord& Parent() {
  static ParentRecord record;
  return record;
}

inline LResult ParentProc(Hwnd window, Message message, WParam wParam, LParam lParam) {
  ParentRecord& record = Parent();
  switch (message) {
    case WM_COMMAND: {
      Note note{message, Hwnd(lParam), HighWord(wParam), {}};
      record.notes.push_back(note);
      if (record.onNote) record.onNote(note);
      return 0;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NotifyHeader*>(lParam);
      Note note{message, header->from, header->code, {}};
      record.notes.push_back(note);
      if (record.onNote) record.onNote(note);
      return 0;
    }
    case WM_RBUTTONDOWN: record.notes.push_back({message, 0, 0, PointFromLParam(lParam)}); return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
      if (record.onColorQuestion) record.onColorQuestion({message, Hwnd(lParam), 0, {}});
      if (!record.brush) break;
      SetTextColor(Hdc(wParam), record.text);
      if (record.transparent) SetBkMode(Hdc(wParam), BkMode::Transparent);
      return LResult(record.brush);
    default: break;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

inline constexpr const char* kParentClass = "TestControlParent";
inline constexpr Color kParentColor = Rgb(0, 46, 62);

class ControlsTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    Parent() = {};
    // Classes and drawing objects outlive a restart of the window system.
    static const Hbrush brush = CreateSolidBrush(kParentColor);
    parentBrush = brush;
    RegisterClass({kParentClass, ParentProc, 0, Cursor::Arrow, parentBrush});
    window = CreateWindow(0, kParentClass, "form", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, 0);
    ASSERT_NE(window, 0u);
    RunUntilIdle();
  }
  void TearDown() override {
    Parent() = {};
    HeadlessTest::TearDown();
  }

  Hwnd Make(std::string_view className, std::string_view text, uint32_t style, const Rect& r,
            uint32_t exStyle = 0, uintptr_t id = 7) {
    Hwnd control = CreateWindow(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, r.left,
                                r.top, r.Width(), r.Height(), window, id);
    EXPECT_NE(control, 0u) << className;
    return control;
  }

  // A client point of a control on the screen.
  Point At(Hwnd control, int x, int y) { return ClientToScreen(control, {x, y}); }
  Point Middle(Hwnd control) {
    Rect r = GetClientRect(control);
    return At(control, r.Width() / 2, r.Height() / 2);
  }
  // The presented colour at a client point of a control, as 0xRRGGBB.
  uint32_t PixelOf(Hwnd control, int x, int y) {
    return ScreenPixel(GetTopLevel(control), At(control, x, y));
  }

  std::vector<int> CodesFrom(Hwnd control) {
    std::vector<int> codes;
    for (const Note& n : Parent().notes) {
      if (n.from == control) codes.push_back(n.code);
    }
    return codes;
  }

  Hbrush parentBrush = 0;
  Hwnd window = 0;
};

// Runs a function inside whatever message loop is running, once it gets to posted messages:
// how a test acts while a modal loop (menu, message box) is open. The function is expected
// to close the menu or box it finds; if one of them is still there once its effects have
// run, the test fails and the window is destroyed, so a broken close ends in a failure
// instead of a loop that never returns.
class Later {
 public:
  explicit Later(Hwnd anyWindow) : window_(anyWindow) {}
  void Post(std::function<void()> work) {
    Pending() = [this, work = std::move(work)] {
      std::vector<Hwnd> modal = ModalWindows();
      work();
      RunUntilIdle();
      Guarded() = modal;
      if (IsWindow(helper_)) platform::Post(helper_, kGuard);
    };
    platform::Post(Helper(), kWork);
  }

 private:
  static constexpr Message kWork = WM_USER + 1, kGuard = WM_USER + 2;
  static std::vector<Hwnd> ModalWindows() {
    std::vector<Hwnd> found;
    for (Hwnd w : GetTopLevelWindows()) {
      std::string name = GetClassName(w);
      if (name == kPopupMenuClass || name == kMessageBoxClass) found.push_back(w);
    }
    return found;
  }
  static std::function<void()>& Pending() {
    static std::function<void()> work;
    return work;
  }
  static std::vector<Hwnd>& Guarded() {
    static std::vector<Hwnd> windows;
    return windows;
  }
  static LResult Proc(Hwnd window, Message message, WParam wParam, LParam lParam) {
    if (message == kWork) {
      auto work = std::move(Pending());
      Pending() = nullptr;
      if (work) work();
      return 0;
    }
    if (message == kGuard) {
      // Reached only while a loop still runs: one the work should have ended.
      for (Hwnd w : std::exchange(Guarded(), {})) {
        if (!IsWindow(w)) continue;
        ADD_FAILURE() << GetClassName(w) << " is still open after the test's input";
        DestroyWindow(w);
      }
      return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
  }
  Hwnd Helper() {
    if (!IsWindow(helper_)) {
      RegisterClass({"TestLater", Proc, 0, Cursor::Arrow, 0});
      helper_ = CreateWindow(0, "TestLater", "", WS_CHILD, 0, 0, 0, 0, window_);
    }
    return helper_;
  }
  Hwnd window_;
  Hwnd helper_ = 0;
};

// A small 24-bit bottom-up BMP of the given pixels (row-major from the top, 0xRRGGBB).
inline std::string BmpBytes(int width, int height, const std::vector<uint32_t>& pixels) {
  int rowBytes = (width * 3 + 3) & ~3;
  uint32_t dataSize = uint32_t(rowBytes * height);
  std::string out;
  auto u16 = [&](uint32_t v) {
    out.push_back(char(v));
    out.push_back(char(v >> 8));
  };
  auto u32 = [&](uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  out += "BM";
  u32(54 + dataSize);
  u32(0);
  u32(54);
  u32(40);
  u32(uint32_t(width));
  u32(uint32_t(height));
  u16(1);
  u16(24);
  u32(0);
  u32(dataSize);
  u32(2835);
  u32(2835);
  u32(0);
  u32(0);
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      uint32_t p = pixels[size_t(y * width + x)];
      out.push_back(char(p));        // blue
      out.push_back(char(p >> 8));   // green
      out.push_back(char(p >> 16));  // red
    }
    out.append(size_t(rowBytes - width * 3), '\0');
  }
  return out;
}

}  // namespace platform::testing
