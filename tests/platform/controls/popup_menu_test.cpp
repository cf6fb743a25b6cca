// The popup menu: chosen with either button or the keyboard, closed without a choice by Esc
// or a press outside, and nothing of it left afterwards.

#include <gtest/gtest.h>

#include "controls_fixture.h"
#include "platform/controls/popup_menu.h"

namespace platform::testing {
namespace {

// Like the operation menu: a command, a separator, two commands.
const std::vector<MenuItem> kItems{
    MenuItem::Command(11, "  open"),
    MenuItem::Separator(),
    MenuItem::Command(13, "  resolve"),
    MenuItem::Command(14, "  download"),
};

class PopupMenuTest : public ControlsTest {
 public:
  void SetUp() override {
    ControlsTest::SetUp();
    list = Make(kListBoxClass, "", 0, {20, 20, 220, 200});
    SetFocus(list);
    RunUntilIdle();
  }
  static Hwnd OpenMenu() {
    for (Hwnd w : GetTopLevelWindows()) {
      if (GetClassName(w) == kPopupMenuClass) return w;
    }
    return 0;
  }
  // A screen point in the middle of a command of the open menu (0 for the first), found by
  // moving the pointer down the menu and watching where each highlight begins and ends.
  Point ItemPoint(int index) {
    Hwnd menu = OpenMenu();
    Rect r = GetWindowRect(menu);
    const uint32_t lit = Rgb24(GetSysColor(COLOR_HIGHLIGHT));
    std::vector<std::pair<int, int>> items;  // [top, bottom) of each highlight
    for (int y = r.top; y < r.bottom; ++y) {
      screen->MoveMouse({r.left + 10, y});
      RunUntilIdle();
      bool on = ScreenPixel(menu, {r.left + 5, y}) == lit;
      bool previousStillOn = y > r.top && ScreenPixel(menu, {r.left + 5, y - 1}) == lit;
      if (!items.empty() && items.back().second == 0 && (!on || !previousStillOn)) {
        items.back().second = y;
      }
      if (on && !previousStillOn) items.push_back({y, 0});
    }
    if (index >= int(items.size())) {
      ADD_FAILURE() << "no item " << index;
      return {};
    }
    auto [top, bottom] = items[size_t(index)];
    return {r.left + 20, (top + bottom) / 2};
  }
  uintptr_t Track(std::function<void()> whileOpen) {
    Later later(window);
    later.Post([&] {
      EXPECT_NE(OpenMenu(), 0u);
      whileOpen();
    });
    return TrackPopupMenu(kItems, {pointer.x + 3, pointer.y + 3}, window);
  }
  Hwnd list = 0;
  Point pointer{300, 200};
};

TEST_F(PopupMenuTest, ChooseAndDismissTable) {
  using D = display::HeadlessDisplay;
  struct Case {
    const char* name;
    std::function<void(PopupMenuTest*, D*)> act;
    uintptr_t chosen;
  };
  const Case cases[] = {
      {"left click on the first item", [](PopupMenuTest* t, D* s) { s->Click(t->ItemPoint(0)); },
       11},
      {"right click on the last item",
       [](PopupMenuTest* t, D* s) { s->Click(t->ItemPoint(2), display::MouseButton::Right); }, 14},
      {"down, down, enter skips the separator",
       [](PopupMenuTest*, D* s) {
         s->PressKey(VK_DOWN);
         s->PressKey(VK_DOWN);
         s->PressKey(VK_RETURN);
       },
       13},
      {"up wraps to the last item",
       [](PopupMenuTest*, D* s) {
         s->PressKey(VK_UP);
         s->PressKey(VK_RETURN);
       },
       14},
      {"enter without a highlight, then esc",
       [](PopupMenuTest*, D* s) {
         s->PressKey(VK_RETURN);
         s->PressKey(VK_ESCAPE);
       },
       0},
      {"press outside",
       [](PopupMenuTest*, D* s) {
         s->Click({50, 900});
       },
       0},
      {"right press outside",
       [](PopupMenuTest*, D* s) {
         s->Click({50, 900}, display::MouseButton::Right);
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parent().notes.clear();
    uintptr_t chosen = Track([&] { c.act(this, screen); });
    EXPECT_EQ(chosen, c.chosen);
    EXPECT_EQ(OpenMenu(), 0u) << "the menu is gone when the call returns";
    EXPECT_EQ(GetCapture(), 0u);
    EXPECT_EQ(GetFocus(), list) << "the keyboard stays where it was";
    EXPECT_EQ(Send(list, LB_GETCURSEL), -1);
    EXPECT_TRUE(Parent().notes.empty()) << "nothing reached the window beneath";
  }
}

// A press that only closes the menu is the menu's, and so is its release: a person
// dismissing the menu by clicking on the window beneath neither presses nor clicks there.
// The input is queued before the menu opens, so the menu's own loop takes it as it takes a
// person's, and whatever that loop leaves goes on to the window beneath afterwards.
TEST_F(PopupMenuTest, APressOutsideAndItsReleaseNeverReachTheWindowBeneath) {
  const Hwnd beneath = Child(window, {240, 20, 380, 120});
  const Point inside = ClientToScreen(beneath, {30, 30});
  const Point moved = ClientToScreen(beneath, {60, 50});
  const std::vector<Message> mouse = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP,
                                      WM_MOUSEMOVE};
  using display::MouseButton;
  struct Case {
    const char* name;
    MouseButton button;
    bool dragged;  // the pointer moves with the button held before the release
  };
  const Case cases[] = {
      {"left click", MouseButton::Left, false},
      {"right click", MouseButton::Right, false},
      {"left press, drag, release", MouseButton::Left, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen->MoveMouse(pointer);
    RunUntilIdle();
    Journal().clear();
    screen->PressMouse(inside, c.button);
    if (c.dragged) screen->MoveMouse(moved);
    screen->ReleaseMouse(c.dragged ? moved : inside, c.button);
    EXPECT_EQ(TrackPopupMenu(kItems, {pointer.x + 3, pointer.y + 3}, window), 0u);
    RunUntilIdle();
    EXPECT_EQ(OpenMenu(), 0u);
    EXPECT_EQ(GetCapture(), 0u);
    EXPECT_TRUE(MessagesOf(beneath, mouse).empty()) << "the window beneath got mouse input";

    // The next click is the window's own again.
    Journal().clear();
    screen->Click(inside, c.button);
    RunUntilIdle();
    const std::vector<Message> click = c.button == MouseButton::Left
                                           ? std::vector<Message>{WM_LBUTTONDOWN, WM_LBUTTONUP}
                                           : std::vector<Message>{WM_RBUTTONDOWN, WM_RBUTTONUP};
    EXPECT_EQ(MessagesOf(beneath, {click[0], click[1]}), click);
  }
}

TEST_F(PopupMenuTest, ShowsAtThePointAsATopmostPopupAndHighlightsTheHoveredItem) {
  Track([&] {
    Hwnd menu = OpenMenu();
    Rect r = GetWindowRect(menu);
    EXPECT_EQ(r.left, pointer.x + 3);
    EXPECT_EQ(r.top, pointer.y + 3);
    auto info = screen->Info(SurfaceOf(menu));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->params.frame, display::FrameKind::Popup);
    EXPECT_TRUE(info->params.topmost);
    EXPECT_EQ(GetOwner(menu), window);
    Point item = ItemPoint(1);
    screen->MoveMouse(item);
    RunUntilIdle();
    EXPECT_EQ(ScreenPixel(menu, {r.left + 5, item.y}), Rgb24(GetSysColor(COLOR_HIGHLIGHT)));
    screen->MoveMouse({r.left - 50, item.y});
    RunUntilIdle();
    EXPECT_EQ(ScreenPixel(menu, {r.left + 5, item.y}), Rgb24(GetSysColor(COLOR_MENU)));
    screen->PressKey(VK_ESCAPE);
  });
}

TEST_F(PopupMenuTest, TheReleaseOfTheOpeningPressChoosesNothing) {
  // The right button opens the menu; the menu came up under the pointer (near the screen's
  // corner it opens to the other side, so here it is placed under the pointer on purpose).
  pointer = {300, 200};
  screen->MoveMouse(pointer);
  RunUntilIdle();
  Later later(window);
  later.Post([&] {
    screen->ReleaseMouse({pointer.x + 6, pointer.y + 8}, display::MouseButton::Right);
    RunUntilIdle();
    EXPECT_NE(OpenMenu(), 0u) << "still open";
    screen->PressKey(VK_ESCAPE);
  });
  EXPECT_EQ(TrackPopupMenu(kItems, {pointer.x - 3, pointer.y - 3}, window), 0u);
}

TEST_F(PopupMenuTest, StaysOnTheScreen) {
  Size screenSize = GetScreenSize();
  pointer = {screenSize.width - 5, screenSize.height - 5};
  Track([&] {
    Rect r = GetWindowRect(OpenMenu());
    EXPECT_LE(r.right, screenSize.width);
    EXPECT_LE(r.bottom, screenSize.height);
    EXPECT_FALSE(r.Contains(pointer)) << "it opens beside the pointer, not under it";
    screen->PressKey(VK_ESCAPE);
  });
}

TEST_F(PopupMenuTest, ClosingOrHidingTheOwnerEndsTheMenu) {
  EXPECT_EQ(Track([&] { ShowWindow(window, Show::Hide); }), 0u);
  EXPECT_EQ(OpenMenu(), 0u);
  ShowWindow(window, Show::Show);
  EXPECT_EQ(Track([&] { DestroyWindow(window); }), 0u);
  EXPECT_EQ(OpenMenu(), 0u);
}

TEST_F(PopupMenuTest, RefusedWithoutCommandsAndWhileAnotherIsOpen) {
  EXPECT_EQ(TrackPopupMenu({MenuItem::Separator()}, {10, 10}, window), 0u);
  uintptr_t inner = 1;
  Track([&] {
    inner = TrackPopupMenu(kItems, {10, 10}, window);
    screen->PressKey(VK_ESCAPE);
  });
  EXPECT_EQ(inner, 0u);
}

}  // namespace
}  // namespace platform::testing
