// A handler of the program may destroy a control from inside what the control tells it (a
// notification, a colour question, a change of focus another control reports). The control's
// handler that asked is still running then and goes on after the call returns; it must touch
// nothing freed (AddressSanitizer runs these), leave no state behind (leak detection), and
// the control must be gone with its parent's picture showing where it was.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "controls_fixture.h"

namespace platform::testing {
namespace {

class ReentryTest : public ControlsTest {
 protected:
  // The control to destroy, and the window whose note or question destroys it.
  struct Subject {
    Hwnd control = 0;
    Hwnd source = 0;
  };
  struct Case {
    const char* name;
    std::function<Subject()> make;
    Message message;  // WM_COMMAND or WM_NOTIFY with `code`, or a WM_CTLCOLOR... question
    int code;
    std::function<void(Hwnd control)> act;
  };

  Subject Alone(Hwnd control) { return {control, control}; }

  Hwnd MakeList() {
    Hwnd list = Make(kListBoxClass, "", WS_VSCROLL, {20, 20, 220, 120});
    for (const char* text : {"one", "two", "three"}) {
      Send(list, LB_ADDSTRING, 0, LParam(text));
    }
    return list;
  }
  // An owner-drawn button, focused: it tells its parent NM_CUSTOMDRAW when it loses the
  // focus, in the middle of the press that takes the focus from it.
  Hwnd FocusedOwnerDrawn() {
    Hwnd button = Make(kButtonClass, "owner", BS_OWNERDRAW, {250, 200, 330, 230}, 0, 9);
    SetFocus(button);
    return button;
  }
  void Focus(Hwnd control) {
    SetFocus(control);
    RunUntilIdle();
  }
  void Repaint(Hwnd control) { InvalidateRect(control, nullptr, Erase::Yes); }

  void Walk(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const Subject subject = c.make();
      ASSERT_TRUE(IsWindow(subject.control));
      RunUntilIdle();
      const Rect place = GetWindowRect(subject.control);
      const Point middle{place.left + place.Width() / 2, place.top + place.Height() / 2};
      Parent().notes.clear();

      int destroyed = 0;
      auto destroyOn = [&](const Note& note) {
        if (note.message != c.message || note.code != c.code || note.from != subject.source) {
          return;
        }
        if (IsWindow(subject.control)) ++destroyed;
        DestroyWindow(subject.control);
      };
      Parent().onNote = destroyOn;
      Parent().onColorQuestion = destroyOn;
      c.act(subject.control);
      RunUntilIdle();
      Parent().onNote = nullptr;
      Parent().onColorQuestion = nullptr;

      EXPECT_EQ(destroyed, 1) << "the note or question never came";
      EXPECT_FALSE(IsWindow(subject.control));
      EXPECT_EQ(GetCapture(), 0u);
      EXPECT_EQ(ScreenPixel(window, middle), Rgb24(kParentColor)) << "the parent shows beneath";
      for (Hwnd child : GetChildren(window)) DestroyWindow(child);
      RunUntilIdle();
    }
  }
};

TEST_F(ReentryTest, ControlDestroyedFromInsideWhatItTellsItsParent) {
  auto button = [this] {
    return Alone(Make(kButtonClass, "OK", BS_PUSHBUTTON, {20, 20, 100, 50}));
  };
  auto click = [this](Hwnd c) { screen->Click(Middle(c)); };
  auto edit = [this] { return Alone(Make(kEditClass, "abc", 0, {20, 20, 180, 44})); };
  Walk({
      {"button: BN_CLICKED from a click", button, WM_COMMAND, BN_CLICKED, click},
      {"button: BN_CLICKED from Enter", button, WM_COMMAND, BN_CLICKED,
       [this](Hwnd c) {
         Focus(c);
         screen->PressKey(VK_RETURN);
       }},
      {"button: BN_CLICKED from Space", button, WM_COMMAND, BN_CLICKED,
       [this](Hwnd c) {
         Focus(c);
         screen->PressKey(VK_SPACE);
       }},
      {"button: BN_CLICKED from BM_CLICK", button, WM_COMMAND, BN_CLICKED,
       [](Hwnd c) { Send(c, BM_CLICK); }},
      {"button: the colour question of its paint", button, WM_CTLCOLORBTN, 0,
       [this](Hwnd c) { Repaint(c); }},
      {"owner-drawn button: NM_CUSTOMDRAW from the focus its own press takes",
       [this] {
         return Alone(Make(kButtonClass, "owner", BS_OWNERDRAW, {20, 20, 100, 50}));
       },
       WM_NOTIFY, NM_CUSTOMDRAW, click},

      {"list box: LBN_SELCHANGE from a click", [this] { return Alone(MakeList()); }, WM_COMMAND,
       LBN_SELCHANGE, [this](Hwnd c) { screen->Click(At(c, 20, 4)); }},
      {"list box: LBN_SELCHANGE from an arrow key", [this] { return Alone(MakeList()); },
       WM_COMMAND, LBN_SELCHANGE,
       [this](Hwnd c) {
         Focus(c);
         screen->PressKey(VK_DOWN);
       }},
      {"list box: the colour question of its paint", [this] { return Alone(MakeList()); },
       WM_CTLCOLORLISTBOX, 0, [this](Hwnd c) { Repaint(c); }},
      {"list box: destroyed while its press takes the focus",
       [this] {
         Hwnd list = MakeList();
         return Subject{list, FocusedOwnerDrawn()};
       },
       WM_NOTIFY, NM_CUSTOMDRAW, [this](Hwnd c) { screen->Click(At(c, 20, 4)); }},

      {"edit: EN_CHANGE from typed text", edit, WM_COMMAND, EN_CHANGE,
       [this](Hwnd c) {
         Focus(c);
         screen->TypeText("x");
       }},
      {"edit: EN_CHANGE from a new text", edit, WM_COMMAND, EN_CHANGE,
       [](Hwnd c) { SetWindowText(c, "new"); }},
      {"edit: EN_VSCROLL from a press on its scroll bar",
       [this] {
         std::string lines;
         for (int i = 0; i < 30; ++i) lines += std::to_string(i) + "\r\n";
         return Alone(
             Make(kEditClass, lines, ES_MULTILINE | uint32_t(WS_VSCROLL), {20, 20, 180, 120}));
       },
       WM_COMMAND, EN_VSCROLL,
       [this](Hwnd c) {
         const Rect r = GetClientRect(c);
         screen->Click(At(c, r.Width() - 4, r.Height() - 4));  // the down arrow
       }},
      {"edit: destroyed while its press takes the focus",
       [this] {
         Hwnd box = Make(kEditClass, "abc", 0, {20, 20, 180, 44});
         return Subject{box, FocusedOwnerDrawn()};
       },
       WM_NOTIFY, NM_CUSTOMDRAW, click},

      {"label: STN_CLICKED from a click",
       [this] {
         return Alone(Make(kStaticClass, "label", SS_NOTIFY, {20, 20, 120, 40}));
       },
       WM_COMMAND, STN_CLICKED, click},
      {"picture: the colour question of its paint, with a picture it decoded",
       [this] {
         Hwnd picture = Make(kStaticClass, "", SS_BITMAP, {20, 20, 60, 60});
         EXPECT_TRUE(SetPictureFromBytes(picture,
                                         BmpBytes(2, 2, {0xFF0000, 0xFF0000, 0x00FF00, 0x00FF00})));
         return Alone(picture);
       },
       WM_CTLCOLORSTATIC, 0, [this](Hwnd c) { Repaint(c); }},
  });
}

// A modal window whose creator reads its outcome: destroyed while its own loop runs, the
// call that opened it returns with the window gone and every other window usable again.
TEST_F(ReentryTest, ModalWindowDestroyedWhileItsLoopRuns) {
  struct Modal {
    const char* name;
    std::string className;
    std::function<uintptr_t()> open;
    uintptr_t outcome;
  };
  const std::vector<MenuItem> items{MenuItem::Command(1, "one"), MenuItem::Command(2, "two")};
  const Modal modals[] = {
      {"popup menu", std::string(kPopupMenuClass),
       [&] {
         return TrackPopupMenu(items, {150, 150}, window);
       },
       0},
      {"message box", std::string(kMessageBoxClass),
       [] { return uintptr_t(ShowMessageBox("text", "caption")); }, uintptr_t(IDOK)},
  };
  for (const Modal& modal : modals) {
    SCOPED_TRACE(modal.name);
    Later later(window);
    int destroyed = 0;
    later.Post([&] {
      for (Hwnd top : GetTopLevelWindows()) {
        if (GetClassName(top) == modal.className && DestroyWindow(top)) ++destroyed;
      }
    });
    EXPECT_EQ(modal.open(), modal.outcome);
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(IsWindowEnabled(window));
    for (Hwnd top : GetTopLevelWindows()) EXPECT_NE(GetClassName(top), modal.className);
  }
}

}  // namespace
}  // namespace platform::testing
