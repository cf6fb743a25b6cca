// What every kit control shares: binding, the parent hook, the colour answers, the tooltip
// and moving.

#include <cstring>

#include "kit/painter.h"
#include "kit/png_button.h"
#include "kit/png_picture_box.h"
#include "kit/properties.h"
#include "kit_fixture.h"
#include "platform/controls/tooltip.h"

namespace kit::testing {
namespace {

using platform::testing::Journal;
using platform::testing::kRecordingClass;
using platform::testing::MessagesOf;

class PngControlTest : public KitTest {};

TEST_F(PngControlTest, BindingTwiceChangesNothingTheSecondTime) {
  const Hwnd window = CreateWindow(0, kRecordingClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                                   10, 10, 50, 20, parent);
  SetWindowStyle(parent, GetWindowStyle(parent) | WS_CLIPCHILDREN);
  PngControl control;
  ASSERT_TRUE(control.Bind(window));
  EXPECT_EQ(control.GetHandle(), window);
  EXPECT_EQ(GetWindowStyle(window) & WS_CLIPSIBLINGS, 0u);
  EXPECT_NE(GetWindowExStyle(window) & WS_EX_TRANSPARENT, 0u);
  EXPECT_EQ(GetWindowStyle(parent) & WS_CLIPCHILDREN, 0u);
  EXPECT_EQ(GetWindowProc(parent), &ParentHookProc);
  EXPECT_EQ(MessagesOf(window, {WM_STYLECHANGED}).size(), 2u);  // style and extended style

  Journal().clear();
  ASSERT_TRUE(control.Bind(window));
  EXPECT_TRUE(MessagesOf(window, {WM_STYLECHANGED}).empty());
  EXPECT_EQ(GetProp(parent, kSavedProcKey), reinterpret_cast<uintptr_t>(&StripedParentProc));

  // A handle that is no window: false, and the object keeps its window.
  EXPECT_FALSE(control.Bind(9999));
  EXPECT_EQ(control.WindowHandle(), window);
  EXPECT_TRUE(control.IsValid());
}

TEST_F(PngControlTest, AnObjectIsOnlyAReferenceToItsWindow) {
  static_assert(sizeof(PngButton) == sizeof(Hwnd) && sizeof(PngPictureBox) == sizeof(Hwnd));
  Hwnd window = 0;
  {
    PngButton button;
    window = button.Create(parent, 10, 10, 40, 20);
    PngButton copy = button;
    EXPECT_EQ(copy.GetHandle(), window);
    copy.SetProperty("KitTest_Mark", 5);
    EXPECT_EQ(button.GetProperty("KitTest_Mark"), 5u);
  }
  // The objects are gone; the window and its state are not.
  EXPECT_TRUE(IsWindow(window));
  EXPECT_EQ(GetProp(window, kTypeKey), uintptr_t(ControlType::Button));
  EXPECT_EQ(GetWindowProc(window), &ButtonProc);

  // Never bound: handle 0 reaches the window system, which refuses it.
  PngButton unbound;
  EXPECT_FALSE(unbound.IsValid());
  EXPECT_FALSE(unbound.SetProperty(kTypeKey, 3));
  EXPECT_EQ(unbound.GetProperty(kTypeKey), 0u);
  EXPECT_EQ(unbound.Send(WM_GETTEXTLENGTH), 0);
  EXPECT_EQ(unbound.Perform(WM_GETTEXTLENGTH), 0);
}

TEST_F(PngControlTest, SubclassingHappensOnceWithTheFirstProcedure) {
  // A kit control inside another kit control: the inner parent gets no hook.
  PngPictureBox box;
  const Hwnd panel = box.Create(parent, 10, 10, 100, 60);
  PngButton button;
  const Hwnd inner = button.Create(panel, 5, 5, 30, 20);
  EXPECT_EQ(GetWindowProc(panel), &PictureBoxProc);
  EXPECT_EQ(GetWindowProc(inner), &ButtonProc);

  // A window hooked as a parent first keeps the hook when attached afterwards.
  const Hwnd host = CreateWindow(0, "Static", "", WS_CHILD | WS_VISIBLE, 150, 10, 100, 60, parent);
  PngButton child;
  child.Create(host, 5, 5, 30, 20);
  ASSERT_EQ(GetWindowProc(host), &ParentHookProc);
  PngPictureBox late;
  late.Attach(host);
  EXPECT_EQ(GetWindowProc(host), &ParentHookProc);
  EXPECT_EQ(GetProp(host, kTypeKey), uintptr_t(ControlType::PictureBox));

  SubclassOnce(inner, &PictureBoxProc);
  EXPECT_EQ(GetWindowProc(inner), &ButtonProc);
}

TEST_F(PngControlTest, EditStyleWritesOnlyAChange) {
  const Hwnd window =
      CreateWindow(0, kRecordingClass, "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 20, parent);
  EXPECT_TRUE(EditStyle(window, 0, WS_TABSTOP));
  EXPECT_FALSE(EditStyle(window, 0, WS_TABSTOP));
  EXPECT_TRUE(EditStyle(window, WS_TABSTOP, 0));
  EXPECT_TRUE(EditExStyle(window, 0, WS_EX_CLIENTEDGE, SWP_NOREDRAW));
  EXPECT_EQ(GetWindowExStyle(window), uint32_t(WS_EX_CLIENTEDGE));
  EXPECT_FALSE(EditExStyle(window, WS_EX_TRANSPARENT, 0));
}

// The hook answers the colour questions of kit controls and leaves the rest to the parent.
TEST_F(PngControlTest, TheParentHookAnswersColourQuestionsOfKitControls) {
  PngButton button;
  const Hwnd kitButton = button.Create(parent, 10, 10, 40, 20);
  const Hwnd plain = CreateWindow(0, "Static", "", WS_CHILD | WS_VISIBLE, 60, 10, 40, 20, parent);
  const Hwnd edit = CreateWindow(0, "Edit", "", WS_CHILD | WS_VISIBLE, 110, 10, 40, 20, parent);
  SetProp(edit, kTypeKey, uintptr_t(ControlType::TextColored));
  SetProp(edit, kTextColorKey, Rgb(1, 2, 3));
  const Hbrush nullBrush = GetStockObject(StockObject::NullBrush);

  const Hdc dc = CreateCompatibleDC(0);
  const Message questions[] = {WM_CTLCOLORMSGBOX, WM_CTLCOLOREDIT, WM_CTLCOLORLISTBOX,
                               WM_CTLCOLORBTN,    WM_CTLCOLORDLG,  WM_CTLCOLORSTATIC};
  for (Message question : questions) {
    SCOPED_TRACE(question);
    SetBkMode(dc, BkMode::Opaque);
    SetTextColor(dc, Rgb(9, 9, 9));
    Log().messages.clear();
    EXPECT_EQ(Send(parent, question, dc, kitButton), LResult(nullBrush));
    EXPECT_EQ(GetBkMode(dc), BkMode::Transparent);
    EXPECT_EQ(GetTextColor(dc), Rgb(9, 9, 9));
    EXPECT_TRUE(Log().messages.empty());  // not passed on

    EXPECT_EQ(Send(parent, question, dc, edit), LResult(nullBrush));
    EXPECT_EQ(GetTextColor(dc), Rgb(1, 2, 3));

    Log().messages.clear();
    EXPECT_NE(Send(parent, question, dc, plain), LResult(nullBrush));
    EXPECT_EQ(Log().messages, std::vector<Message>{question});
  }
  // The scroll bar's question reaches the parent's own procedure even for a kit control.
  EXPECT_EQ(Send(parent, WM_CTLCOLORSCROLLBAR, dc, kitButton), 77);
  DeleteDC(dc);
}

TEST_F(PngControlTest, TheParentHookRepaintsOnNotifications) {
  // An edit-style kit control is repainted, erased, when its text scrolls or changes.
  const Hwnd edit = CreateWindow(0, "Edit", "", WS_CHILD | WS_VISIBLE, 110, 10, 40, 20, parent);
  PngControl control;
  control.Bind(edit);
  SetProp(edit, kTypeKey, uintptr_t(ControlType::TextColored));
  for (int code : {EN_CHANGE, EN_HSCROLL, EN_VSCROLL, LBN_SELCHANGE}) {
    RunUntilIdle();
    Log().commands.clear();
    Send(parent, WM_COMMAND, MakeWParam(0, code), LParam(edit));
    EXPECT_EQ(GetUpdateRect(edit, nullptr), code != LBN_SELCHANGE) << code;
    EXPECT_EQ(Log().commands.size(), 1u);  // passed on in every case
  }

  // An image button's face is drawn when it says it needs drawing.
  PngButton button;
  const Hwnd kitButton = button.Create(parent, 10, 10, 40, 20);
  RunUntilIdle();
  SetProp(kitButton, kNormalImageKey, ImageFromBytes(SolidPng(40, 20, {0, 255, 0, 255})));
  NotifyHeader header{kitButton, 0, NM_CUSTOMDRAW};
  Send(parent, WM_NOTIFY, 0, LParam(&header));
  RunUntilIdle();
  EXPECT_TRUE(Near(PixelOf(kitButton, 5, 5), Rgb(0, 255, 0)));
  DisposeImage(Himage(GetProp(kitButton, kNormalImageKey)));
  SetProp(kitButton, kNormalImageKey, 0);
}

TEST_F(PngControlTest, SetToolTipAddsTheToolOnceThenChangesItsText) {
  PngButton button;
  const Hwnd window = button.Create(parent, 10, 10, 40, 20);
  button.SetToolTip("first");
  button.SetToolTip("second", false);
  Hwnd tooltip = 0;
  for (Hwnd w : GetTopLevelWindows()) {
    if (GetClassName(w) == kTooltipClass) tooltip = w;
  }
  ASSERT_NE(tooltip, 0u);
  EXPECT_NE(GetWindowExStyle(tooltip) & WS_EX_TOPMOST, 0u);
  EXPECT_EQ(Send(tooltip, TTM_GETTOOLCOUNT), 1);
  EXPECT_EQ(GetProp(window, kIsToolKey), 1u);
  char text[32] = {};
  ToolInfo info;
  info.size = kToolInfoSize;
  info.window = window;
  info.text = text;
  Send(tooltip, TTM_GETTEXTA, sizeof text, LParam(&info));
  EXPECT_STREQ(text, "second");
  EXPECT_EQ(Send(tooltip, TTM_SETMAXTIPWIDTH, 0, 300), 1024);

  // A second control uses the same tooltip window.
  PngButton another;
  another.Create(parent, 60, 10, 40, 20);
  another.SetToolTip("");
  EXPECT_EQ(Send(tooltip, TTM_GETTOOLCOUNT), 2);
}

TEST_F(PngControlTest, MoveKeepsWhatIsOmitted) {
  struct Case {
    const char* name;
    std::optional<int> left, top, width, height;
    Rect expected;  // in the parent's client coordinates
  } cases[] = {
      {"nothing", {}, {}, {}, {}, {10, 20, 50, 50}},
      {"width and height only", {}, {}, 60, 70, {10, 20, 70, 90}},
      {"left only", 15, {}, {}, {}, {15, 20, 55, 50}},
      {"top and height", {}, 5, {}, 10, {10, 5, 50, 15}},
      {"everything", 1, 2, 3, 4, {1, 2, 4, 6}},
  };
  for (const Case& c : cases) {
    PngPictureBox box;
    const Hwnd window = box.Create(parent, 10, 20, 40, 30);
    box.Move(c.left, c.top, c.width, c.height, true);
    const Rect screenRect = GetWindowRect(window);
    const Point at = ScreenToClient(parent, {screenRect.left, screenRect.top});
    EXPECT_EQ((Rect{at.x, at.y, at.x + screenRect.Width(), at.y + screenRect.Height()}), c.expected)
        << c.name;
    DestroyWindow(window);
  }
}

}  // namespace
}  // namespace kit::testing
