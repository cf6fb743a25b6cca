// Windows and messages through the headless display: destruction, procedures and
// subclassing, properties, geometry, focus, mouse routing, leave tracking, moving by the
// caption, timers and the loop.
//
// Sections:
//   Destruction and bad handles
//   Procedures and subclassing
//   Geometry, styles, z-order
//   Focus and enabling
//   Mouse routing
//   Leave tracking
//   Moving a top-level window by its body
//   Timers and the loop

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <utility>

#include "headless_fixture.h"

namespace platform::testing {
namespace {

using Kind = display::MouseButton;

// ---- Destruction and bad handles ------------------------------------------------------------

std::vector<std::pair<Hwnd, Message>> DestroyEvents() {
  // Keeps only WM_DESTROY and WM_NCDESTROY from the shared journal, in arrival order, so a test
  // can compare the exact teardown sequence while ignoring everything else the recording
  // procedures log.
  std::vector<std::pair<Hwnd, Message>> out;
  for (const Seen& s : Journal()) {
    if (s.message == WM_DESTROY || s.message == WM_NCDESTROY) out.push_back({s.window, s.message});
  }
  return out;
}

using WindowTest = HeadlessTest;

TEST_F(WindowTest, DestroyReachesOwnedWindowsAndChildrenInOrder) {
  Hwnd owner = TopLevel({100, 100, 400, 300});
  // Passing owner as the last argument with WS_POPUP makes the popup owned rather than a child, as
  // the GetOwner and GetParent checks below confirm.
  Hwnd owned =
      CreateWindow(0, kRecordingClass, "owned", WS_POPUP | WS_VISIBLE, 10, 10, 50, 50, owner);
  Hwnd a = Child(owner, {0, 0, 50, 50});
  Hwnd a1 = Child(a, {0, 0, 10, 10});
  Hwnd b = Child(owner, {60, 0, 110, 50});
  ASSERT_TRUE(owner && owned && a && a1 && b);
  EXPECT_EQ(GetOwner(owned), owner);
  EXPECT_EQ(GetParent(owned), Hwnd(0));
  // Clearing here means DestroyEvents sees only what the single DestroyWindow call produced.
  Journal().clear();

  ASSERT_TRUE(DestroyWindow(owner));

  // Owned windows go first; then WM_DESTROY parents before children and WM_NCDESTROY
  // children before parents.
  std::vector<std::pair<Hwnd, Message>> expected = {
      {owned, WM_DESTROY}, {owned, WM_NCDESTROY}, {owner, WM_DESTROY}, {a, WM_DESTROY},
      {a1, WM_DESTROY},    {a1, WM_NCDESTROY},    {a, WM_NCDESTROY},   {b, WM_DESTROY},
      {b, WM_NCDESTROY},   {owner, WM_NCDESTROY}};
  EXPECT_EQ(DestroyEvents(), expected);
  // The owned popup is invalid as well, even though it was never a child of the owner.
  for (Hwnd h : {owner, owned, a, a1, b}) EXPECT_FALSE(IsWindow(h)) << h;

  // Handles are never handed out again.
  Hwnd fresh = TopLevel({0, 0, 10, 10});
  // Handles compare as integers, and each new one is greater than every destroyed one, so a stale
  // handle cannot name the new window.
  for (Hwnd h : {owner, owned, a, a1, b}) EXPECT_GT(fresh, h);
}

// Logs every message, and on a left press destroys its parent, which takes this child down with
// it. The IsWindow check runs inside the same handler right after DestroyWindow returns, so
// destruction has finished before the handler ends, and the handler returns 0 without touching the
// window again.
LResult DestroysItselfOnPress(Hwnd window, Message message, WParam wParam, LParam lParam) {
  Journal().push_back({window, message, wParam, lParam});
  if (message == WM_LBUTTONDOWN) {
    // The parent goes, and this window with it, while its own handler still runs.
    DestroyWindow(GetParent(window));
    EXPECT_FALSE(IsWindow(window));
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

TEST_F(WindowTest, AHandlerMayDestroyItsOwnWindow) {
  RegisterClass({"TestSelfDestroy", DestroysItselfOnPress});
  Hwnd top = TopLevel({0, 0, 200, 200});
  Hwnd child = Child(top, {10, 10, 110, 110}, "TestSelfDestroy");
  // Draining creation and show messages first leaves only what the click causes in the journal.
  RunUntilIdle();
  Journal().clear();

  // The point (50, 50) lies inside the child, which covers (10, 10)-(110, 110) of a top-level
  // window at the origin.
  screen->Click({50, 50});
  RunUntilIdle();

  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(IsWindow(top));
  // The release found no window left to go to.
  EXPECT_TRUE(MessagesOf(child, {WM_LBUTTONUP}).empty());
}

TEST_F(WindowTest, BadHandlesDoNothing) {
  Hwnd gone = TopLevel({0, 0, 10, 10});
  ASSERT_TRUE(DestroyWindow(gone));
  // Three kinds of invalid handle are tried: zero, a destroyed handle and a value never issued.
  // Each call must return its failure value (false, 0, null, an empty rect or string) and change
  // nothing.
  for (Hwnd bad : {Hwnd(0), gone, Hwnd(0xFFFFFF)}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(IsWindow(bad));
    EXPECT_EQ(Send(bad, WM_USER), 0);
    EXPECT_FALSE(Post(bad, WM_USER));
    EXPECT_FALSE(SetProp(bad, "k", 1));
    EXPECT_EQ(GetProp(bad, "k"), 0u);
    EXPECT_FALSE(SetWindowText(bad, "x"));
    EXPECT_EQ(GetWindowText(bad), "");
    EXPECT_FALSE(SetWindowPos(bad, 0, 1, 1, 1, 1, 0));
    EXPECT_EQ(SetWindowProc(bad, RecordingProc), nullptr);
    EXPECT_EQ(GetDC(bad), Hdc(0));
    EXPECT_FALSE(InvalidateRect(bad, nullptr, Erase::Yes));
    EXPECT_FALSE(DestroyWindow(bad));
    EXPECT_EQ(GetWindowRect(bad), Rect{});
    EXPECT_EQ(GetParent(bad), Hwnd(0));
    EXPECT_EQ(SetFocus(bad), Hwnd(0));
    EXPECT_FALSE(TrackMouseEvent(bad, TME_LEAVE));
  }
  // An unregistered class name yields no window, and so does a destroyed parent on the next line.
  EXPECT_EQ(CreateWindow(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, 0), Hwnd(0));
  EXPECT_EQ(CreateWindow(0, kRecordingClass, "", WS_CHILD, 0, 0, 1, 1, gone), Hwnd(0));
}

// ---- Procedures and subclassing ------------------------------------------------------------

constexpr Message kProbe = WM_USER + 1;
// Records the order in which the chained procedures see kProbe. It is global because the
// procedures are plain functions that carry no state.
std::vector<std::string> chainLog;
// Each replacement procedure forwards to one of these, so both are set from SetWindowProc's return
// values before any message is sent.
WndProc savedA = nullptr, savedB = nullptr;

LResult BaseProc(Hwnd w, Message m, WParam wp, LParam lp) {
  if (m == kProbe) {
    chainLog.push_back("base");
    return 100;
  }
  return DefWindowProc(w, m, wp, lp);
}
LResult ProcA(Hwnd w, Message m, WParam wp, LParam lp) {
  if (m == kProbe) chainLog.push_back("A");
  // ProcA adds 1 to what the procedure beneath it returns, and ProcB adds 10, so the probe's total
  // shows how many layers ran: base 100, then A 101, then B 111.
  return CallWindowProc(savedA, w, m, wp, lp) + (m == kProbe ? 1 : 0);
}
LResult ProcB(Hwnd w, Message m, WParam wp, LParam lp) {
  if (m == kProbe) chainLog.push_back("B");
  return CallWindowProc(savedB, w, m, wp, lp) + (m == kProbe ? 10 : 0);
}

TEST_F(WindowTest, ReplacedProceduresChainToTheSavedOnes) {
  RegisterClass({"TestBase", BaseProc});
  Hwnd w = CreateWindow(0, "TestBase", "first", WS_POPUP, 0, 0, 10, 10, 0);
  chainLog.clear();
  // SetWindowProc returns the procedure it replaces, so installing A and then B makes A save
  // BaseProc and B save ProcA; installing them in the other order would chain them the other way
  // round.
  savedA = SetWindowProc(w, ProcA);
  savedB = SetWindowProc(w, ProcB);
  EXPECT_EQ(savedA, &BaseProc);
  EXPECT_EQ(savedB, &ProcA);
  EXPECT_EQ(GetWindowProc(w), &ProcB);
  // A null procedure is refused: it returns null and leaves ProcB in place, as the 111 below
  // shows.
  EXPECT_EQ(SetWindowProc(w, nullptr), nullptr);

  EXPECT_EQ(Send(w, kProbe), 111);
  // The procedure installed last runs first, and each one logs before it forwards.
  EXPECT_EQ(chainLog, (std::vector<std::string>{"B", "A", "base"}));

  // What no procedure handles reaches the default one: text goes both ways.
  EXPECT_EQ(GetWindowText(w), "first");
  EXPECT_TRUE(SetWindowText(w, "\xd6\xd0\xce\xc4"));  // GBK
  EXPECT_EQ(GetWindowText(w), "\xd6\xd0\xce\xc4");
  // The length is counted in bytes: four bytes of GBK text give 4.
  EXPECT_EQ(Send(w, WM_GETTEXTLENGTH), 4);
  char small[3];
  // With a 3-byte buffer, WM_GETTEXT copies at most size minus one bytes (2 here), adds a
  // terminator and returns the count copied.
  EXPECT_EQ(Send(w, WM_GETTEXT, sizeof small, LParam(small)), 2);
  EXPECT_STREQ(small, "\xd6\xd0");
}

TEST_F(WindowTest, TopLevelTextIsTheTitleInUtf8) {
  Hwnd top = TopLevel({0, 0, 10, 10});
  SetWindowText(top, "\xd6\xd0\xce\xc4");
  // Window text is kept as GBK bytes, while the display surface's title is the UTF-8 form, so 4
  // stored bytes become 6 title bytes.
  EXPECT_EQ(screen->Info(SurfaceOf(top))->params.titleUtf8, "\xe4\xb8\xad\xe6\x96\x87");
}

TEST_F(WindowTest, PropertiesHoldOneWordPerKeyAndWindow) {
  Hwnd a = TopLevel({0, 0, 10, 10});
  Hwnd b = TopLevel({0, 0, 10, 10});
  EXPECT_EQ(GetProp(a, "PngControl_Type"), 0u);
  EXPECT_TRUE(SetProp(a, "PngControl_Type", 3));
  // A value takes the full uintptr_t width; the maximum round-trips unchanged.
  EXPECT_TRUE(SetProp(a, "PngControl_CacheBitmap", std::numeric_limits<uintptr_t>::max()));
  EXPECT_EQ(GetProp(a, "PngControl_Type"), 3u);
  EXPECT_EQ(GetProp(a, "PngControl_CacheBitmap"), std::numeric_limits<uintptr_t>::max());
  // Properties belong to one window: b does not see a's key.
  EXPECT_EQ(GetProp(b, "PngControl_Type"), 0u);
  // Keys are compared case-sensitively, and a missing key reads as 0.
  EXPECT_EQ(GetProp(a, "PngControl_type"), 0u);
  EXPECT_TRUE(SetProp(a, "PngControl_Type", 2));
  EXPECT_EQ(GetProp(a, "PngControl_Type"), 2u);
  // RemoveProp returns the value it removes, and the key then reads as 0 again.
  EXPECT_EQ(RemoveProp(a, "PngControl_Type"), 2u);
  EXPECT_EQ(GetProp(a, "PngControl_Type"), 0u);
}

// ---- Geometry, styles, z-order ---------------------------------------------------------------

TEST_F(WindowTest, RectanglesAreInScreenCoordinatesThroughTheTree) {
  Hwnd top = TopLevel({100, 50, 500, 350});
  Hwnd child = Child(top, {10, 20, 60, 60});
  Hwnd grandchild = Child(child, {5, 5, 25, 15});
  // Offsets add up through the tree: the top-level window at (100, 50) plus the child at (10, 20)
  // gives (110, 70), and the grandchild at (5, 5) gives (115, 75)-(135, 85).
  EXPECT_EQ(GetWindowRect(grandchild), (Rect{115, 75, 135, 85}));
  // The client rect starts at the origin and keeps only the size, 20 by 10.
  EXPECT_EQ(GetClientRect(grandchild), (Rect{0, 0, 20, 10}));
  // (111, 71) minus the child's screen origin (110, 70) gives (1, 1).
  EXPECT_EQ(ScreenToClient(child, {111, 71}), (Point{1, 1}));
  EXPECT_EQ(ClientToScreen(grandchild, {0, 0}), (Point{115, 75}));
  EXPECT_EQ(GetTopLevel(grandchild), top);
  EXPECT_TRUE(IsChild(top, grandchild));
  // IsChild holds across two levels, but only from ancestor to descendant.
  EXPECT_FALSE(IsChild(grandchild, top));
}

TEST_F(WindowTest, SetWindowPosHonoursItsFlags) {
  struct Case {
    uint32_t flags;
    Rect expected;  // in the parent's client coordinates
    std::vector<Message> messages;
  };
  // The child starts at (10, 20) with size 20 by 20, and each call asks for (30, 40) with size 50
  // by 20. SWP_NOSIZE keeps 20 by 20 at the new place, SWP_NOMOVE keeps the old place with the new
  // size, and both flags together send no message at all, not even WM_WINDOWPOSCHANGED.
  const Case cases[] = {
      {0, {30, 40, 80, 60}, {WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}},
      {SWP_NOSIZE, {30, 40, 50, 60}, {WM_WINDOWPOSCHANGED, WM_MOVE}},
      {SWP_NOMOVE, {10, 20, 60, 40}, {WM_WINDOWPOSCHANGED, WM_SIZE}},
      {SWP_NOSIZE | SWP_NOMOVE, {10, 20, 30, 40}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    Hwnd top = TopLevel({0, 0, 200, 200});
    Hwnd child = Child(top, {10, 20, 30, 40});
    RunUntilIdle();
    Journal().clear();
    // SWP_NOZORDER is added to every case so that only the move and size flags differ between
    // cases.
    SetWindowPos(child, 0, 30, 40, 50, 20, c.flags | SWP_NOZORDER);
    // GetWindowRect is in screen coordinates; it equals the parent's client coordinates here
    // because the top-level window sits at the screen origin.
    Rect r = GetWindowRect(child);
    EXPECT_EQ(r, c.expected);
    EXPECT_EQ(MessagesOf(child, {WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}), c.messages);
    // Each case builds and destroys its own tree, so no case sees another's windows or messages.
    DestroyWindow(top);
  }
}

TEST_F(WindowTest, AStyleEditInPlaceChangesNothingElse) {
  Hwnd top = TopLevel({0, 0, 200, 200});
  Hwnd first = Child(top, {0, 0, 50, 50}, kRecordingClass, WS_CLIPSIBLINGS);
  Hwnd second = Child(top, {10, 10, 60, 60});
  RunUntilIdle();
  Journal().clear();

  // SetWindowStyle returns the previous style, which is how the test proves the flag was set
  // before the edit.
  uint32_t old = SetWindowStyle(first, GetWindowStyle(first) & ~WS_CLIPSIBLINGS);
  EXPECT_TRUE(old & WS_CLIPSIBLINGS);
  EXPECT_FALSE(GetWindowStyle(first) & WS_CLIPSIBLINGS);
  SetWindowExStyle(first, GetWindowExStyle(first) | WS_EX_TRANSPARENT);
  EXPECT_TRUE(GetWindowExStyle(first) & WS_EX_TRANSPARENT);
  // Each edit sends exactly one WM_STYLECHANGED and nothing else to the window: no move, size or
  // paint message.
  EXPECT_EQ(MessagesOf(first), (std::vector<Message>{WM_STYLECHANGED, WM_STYLECHANGED}));
  Journal().clear();

  // With every no-change flag set, the call must leave the rect, the stacking order and the update
  // region as they were.
  SetWindowPos(first, 0, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(GetWindowRect(first), (Rect{0, 0, 50, 50}));
  EXPECT_EQ(GetChildren(top), (std::vector<Hwnd>{first, second}));
  Rect update;
  // A false result means neither the style edits nor the call queued any invalid area.
  EXPECT_FALSE(GetUpdateRect(first, &update));
  EXPECT_TRUE(MessagesOf(first).empty());
}

TEST_F(WindowTest, ChildrenStackInCreationOrderAndRestack) {
  Hwnd top = TopLevel({0, 0, 200, 200});
  Hwnd a = Child(top, {0, 0, 10, 10});
  Hwnd b = Child(top, {0, 0, 10, 10});
  Hwnd c = Child(top, {0, 0, 10, 10});
  // Children are listed from the top of the stack, so the first one created is the topmost.
  EXPECT_EQ(GetChildren(top), (std::vector<Hwnd>{a, b, c}));
  // HWND_TOP moves c to the front of the list, HWND_BOTTOM moves it to the end, and passing b as
  // the insert-after window places a directly behind b.
  SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetChildren(top), (std::vector<Hwnd>{c, a, b}));
  SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetChildren(top), (std::vector<Hwnd>{a, b, c}));
  SetWindowPos(a, b, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetChildren(top), (std::vector<Hwnd>{b, a, c}));
}

// ---- Focus and enabling ---------------------------------------------------------------------

TEST_F(WindowTest, FocusMovesWithKillAndSetFocus) {
  Hwnd top = TopLevel({0, 0, 200, 200});
  Hwnd a = Child(top, {0, 0, 50, 50});
  Hwnd b = Child(top, {60, 0, 110, 50});
  SetFocus(a);
  Journal().clear();

  // SetFocus returns the window that had the focus. Exactly two messages follow: WM_KILLFOCUS to
  // a, whose wParam names b, and then WM_SETFOCUS to b, whose wParam names a.
  EXPECT_EQ(SetFocus(b), a);
  ASSERT_EQ(Journal().size(), 2u);
  EXPECT_EQ(Journal()[0].window, a);
  EXPECT_EQ(Journal()[0].message, WM_KILLFOCUS);
  EXPECT_EQ(Journal()[0].wParam, WParam(b));
  EXPECT_EQ(Journal()[1].window, b);
  EXPECT_EQ(Journal()[1].message, WM_SETFOCUS);
  EXPECT_EQ(Journal()[1].wParam, WParam(a));
  EXPECT_EQ(GetFocus(), b);

  // Disabling the focused window takes the focus away; a disabled window refuses it.
  Journal().clear();
  // EnableWindow returns true only if the window was disabled before the call. Disabling the
  // focused window sends WM_KILLFOCUS before WM_ENABLE, and WM_ENABLE's wParam is 0 for disabled
  // and 1 for enabled.
  EXPECT_FALSE(EnableWindow(b, false));
  EXPECT_EQ(MessagesOf(b), (std::vector<Message>{WM_KILLFOCUS, WM_ENABLE}));
  EXPECT_EQ(Journal().back().wParam, 0u);
  EXPECT_EQ(GetFocus(), Hwnd(0));
  // A disabled window gets no focus; SetFocus returns 0 and the focus stays empty.
  EXPECT_EQ(SetFocus(b), Hwnd(0));
  EXPECT_EQ(GetFocus(), Hwnd(0));
  EXPECT_TRUE(EnableWindow(b, true));
  EXPECT_EQ(Journal().back().message, WM_ENABLE);
  EXPECT_EQ(Journal().back().wParam, 1u);
  Journal().clear();
  EXPECT_FALSE(EnableWindow(b, true));  // no change, no message
  EXPECT_TRUE(Journal().empty());
}

TEST_F(WindowTest, KeysGoToTheFocusAndTextArrivesAsWholeGbkCharacters) {
  Hwnd top = TopLevel({0, 0, 200, 200});
  Hwnd edit = Child(top, {0, 0, 50, 50});
  SetFocus(edit);
  Journal().clear();

  // A key press gives WM_KEYDOWN and then WM_KEYUP, with the virtual key in wParam and the
  // modifier mask in lParam.
  screen->PressKey(VK_RETURN, MOD_SHIFT);
  // clang-format off
  screen->TypeText("\xe4\xb8\xad" "a");  // U+4E2D then "a"
  // clang-format on
  RunUntilIdle();

  // The filter keeps only key and character messages, because focus and other messages also land
  // in the journal.
  std::vector<Seen> keys;
  for (const Seen& s : Journal()) {
    if (s.message == WM_KEYDOWN || s.message == WM_KEYUP || s.message == WM_CHAR) keys.push_back(s);
  }
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0].window, edit);
  EXPECT_EQ(keys[0].message, WM_KEYDOWN);
  EXPECT_EQ(keys[0].wParam, WParam(VK_RETURN));
  EXPECT_EQ(keys[0].lParam, LParam(MOD_SHIFT));
  EXPECT_EQ(keys[1].message, WM_KEYUP);
  EXPECT_EQ(keys[2].message, WM_CHAR);
  // The non-ASCII character arrives as one WM_CHAR that carries its whole double-byte code in
  // wParam, rather than as two single-byte messages.
  EXPECT_EQ(keys[2].wParam, 0xD6D0u);  // GBK of U+4E2D
  EXPECT_EQ(keys[3].wParam, WParam('a'));

  // Starting a composition sends one WM_IME_COMPOSITION to the focused window, and typing the
  // committed text ends the composition.
  screen->Compose("zh");
  RunUntilIdle();
  EXPECT_TRUE(IsComposing());
  EXPECT_EQ(MessagesOf(edit, {WM_IME_COMPOSITION}).size(), 1u);
  screen->TypeText("\xe4\xb8\xad");
  RunUntilIdle();
  EXPECT_FALSE(IsComposing());
}

// ---- Mouse routing ------------------------------------------------------------------------------

LResult AnswersTransparent(Hwnd w, Message m, WParam wp, LParam lp) {
  // Answering HTTRANSPARENT to every hit test makes the point pass through this window to whatever
  // lies beneath it.
  if (m == WM_NCHITTEST) return HTTRANSPARENT;
  return RecordingProc(w, m, wp, lp);
}

TEST_F(WindowTest, ThePressGoesToTheWindowThatTakesTheMouseThere) {
  RegisterClass({"TestHitThrough", AnswersTransparent});
  struct Case {
    const char* name;
    uint32_t style;    // of the upper child
    uint32_t exStyle;  // of the upper child
    const char* className;
    bool lowerSibling;  // an opaque sibling lies beneath the upper child
    int expected;       // 0: parent, 1: upper child, 2: lower sibling
  };
  // The upper child covers (20, 20)-(80, 80) and the optional sibling covers (0, 0)-(100, 100), so
  // the click at (50, 60) lies in both. The sibling is created after the upper child and so stacks
  // beneath it. WS_EX_TRANSPARENT on its own still takes the click, but it passes the click on
  // when a sibling lies beneath.
  const Case cases[] = {
      {"plain child", 0, 0, kRecordingClass, false, 1},
      {"hidden child", WS_VISIBLE, 0, kRecordingClass, false, 0},  // WS_VISIBLE removed below
      {"disabled child", WS_DISABLED, 0, kRecordingClass, false, 0},
      {"transparent child alone", 0, WS_EX_TRANSPARENT, kRecordingClass, false, 1},
      {"transparent child over a sibling", 0, WS_EX_TRANSPARENT, kRecordingClass, true, 2},
      {"opaque child over a sibling", 0, 0, kRecordingClass, true, 1},
      {"child answering HTTRANSPARENT", 0, 0, "TestHitThrough", false, 0},
      {"HTTRANSPARENT over a sibling", 0, 0, "TestHitThrough", true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Hwnd top = TopLevel({0, 0, 200, 200});
    // The table uses WS_VISIBLE only to mark the hidden case: the flag is masked out of the
    // creation style, and that child is then hidden with ShowWindow.
    Hwnd upper = Child(top, {20, 20, 80, 80}, c.className, c.style & ~WS_VISIBLE, c.exStyle);
    if (c.style & WS_VISIBLE) ShowWindow(upper, Show::Hide);
    // lower stays 0 when no sibling is wanted; index 2 is expected only in cases that create one.
    Hwnd lower = c.lowerSibling ? Child(top, {0, 0, 100, 100}) : 0;
    RunUntilIdle();
    Journal().clear();

    screen->Click({50, 60});
    RunUntilIdle();

    Hwnd expected = c.expected == 0 ? top : c.expected == 1 ? upper : lower;
    std::vector<Hwnd> pressed;
    for (const Seen& s : Journal()) {
      if (s.message == WM_LBUTTONDOWN) pressed.push_back(s.window);
    }
    // Exactly one press is delivered, and it goes to the expected window; the parent does not get
    // a copy.
    ASSERT_EQ(pressed, std::vector<Hwnd>{expected});
    // The press's lParam is in the receiving window's client coordinates; for the upper child,
    // (50, 60) minus (20, 20) gives (30, 40).
    Point at = ScreenToClient(expected, {50, 60});
    for (const Seen& s : Journal()) {
      if (s.message == WM_LBUTTONDOWN) {
        EXPECT_EQ(PointFromLParam(s.lParam), at);
      }
    }
    // WindowFromPoint must pick the same window as the mouse routing does.
    EXPECT_EQ(WindowFromPoint({50, 60}), expected);
    DestroyWindow(top);
  }
}

// Takes the capture on a press and gives it up on a release, so the moves in between reach this
// window wherever the pointer goes.
LResult CapturesOnPress(Hwnd w, Message m, WParam wp, LParam lp) {
  if (m == WM_LBUTTONDOWN) SetCapture(w);
  if (m == WM_LBUTTONUP) ReleaseCapture();
  return RecordingProc(w, m, wp, lp);
}

TEST_F(WindowTest, TheCaptureTakesTheMouseWhereverThePointerIs) {
  RegisterClass({"TestCapture", CapturesOnPress});
  Hwnd top = TopLevel({0, 0, 200, 200});
  Hwnd button = Child(top, {50, 50, 100, 100}, "TestCapture");
  RunUntilIdle();
  Journal().clear();

  screen->MoveMouse({60, 60});
  screen->PressMouse({60, 60});
  screen->MoveMouse({10, 5});
  screen->MoveMouse({300, 300});  // off the window altogether
  screen->ReleaseMouse({300, 300});
  screen->MoveMouse({10, 5});
  RunUntilIdle();

  std::vector<std::pair<Message, Point>> toButton;
  for (const Seen& s : Journal()) {
    // The range test relies on WM_MOUSEMOVE, WM_LBUTTONDOWN and WM_LBUTTONUP having consecutive
    // values.
    if (s.window == button && s.message >= WM_MOUSEMOVE && s.message <= WM_LBUTTONUP) {
      toButton.push_back({s.message, PointFromLParam(s.lParam)});
    }
  }
  // The button's origin is (50, 50): (60, 60) becomes (10, 10), (10, 5) becomes (-40, -45), and
  // (300, 300), outside even the top-level window, becomes (250, 250). All of these reach the
  // button while it holds the capture.
  std::vector<std::pair<Message, Point>> expected = {{WM_MOUSEMOVE, {10, 10}},
                                                     {WM_LBUTTONDOWN, {10, 10}},
                                                     {WM_MOUSEMOVE, {-40, -45}},
                                                     {WM_MOUSEMOVE, {250, 250}},
                                                     {WM_LBUTTONUP, {250, 250}}};
  EXPECT_EQ(toButton, expected);
  // ReleaseCapture, called from the button's own handler, sends it a single WM_CAPTURECHANGED.
  EXPECT_EQ(MessagesOf(button, {WM_CAPTURECHANGED}).size(), 1u);
  EXPECT_EQ(GetCapture(), Hwnd(0));
  // After the release the parent has the pointer again.
  EXPECT_EQ(MessagesOf(top, {WM_MOUSEMOVE}).size(), 1u);
}

// ---- Leave tracking ---------------------------------------------------------------------

LResult TracksOnMove(Hwnd w, Message m, WParam wp, LParam lp) {
  // Tracking is re-armed on every move, so after a leave the pointer's return arms it again; this
  // is why the "leaves and comes back" case counts two leaves.
  if (m == WM_MOUSEMOVE) TrackMouseEvent(w, TME_LEAVE);
  return RecordingProc(w, m, wp, lp);
}

TEST_F(WindowTest, LeaveTrackingSendsOneLeaveWhenThePointerGoes) {
  RegisterClass({"TestTracking", TracksOnMove});
  struct Case {
    const char* name;
    std::vector<Point> path;  // pointer moves after entering the button at (60, 60)
    bool press;               // left button held from (60, 60) on
    size_t leaves;
  };
  // The button's own child lies at (40, 40)-(50, 50) in the button, which is (90, 90)-(100, 100)
  // on screen, so (92, 92) is over that child. The top-level window ends at 200, so (500, 500) is
  // off its surface. The held button takes no capture here, so it leaves once like any other move.
  const Case cases[] = {
      {"stays over it", {{61, 61}, {70, 70}}, false, 0},
      {"moves to the parent", {{10, 10}, {11, 11}}, false, 1},
      {"moves onto its own child", {{92, 92}}, false, 1},
      {"leaves the screen surface", {{500, 500}}, false, 1},
      {"leaves and comes back", {{10, 10}, {60, 60}, {10, 10}}, false, 2},
      {"leaves with the button held", {{10, 10}}, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Hwnd top = TopLevel({0, 0, 200, 200});
    Hwnd button = Child(top, {50, 50, 100, 100}, "TestTracking");
    Child(button, {40, 40, 50, 50});
    RunUntilIdle();
    screen->MoveMouse({60, 60});
    if (c.press) screen->PressMouse({60, 60});
    for (Point p : c.path) screen->MoveMouse(p);
    if (c.press) screen->ReleaseMouse(c.path.back());
    RunUntilIdle();
    EXPECT_EQ(MessagesOf(button, {WM_MOUSELEAVE}).size(), c.leaves);
    DestroyWindow(top);
    // Moving far off and draining the queue between cases means that the next case's first move is
    // a fresh entry.
    screen->MoveMouse({1000, 1000});
    RunUntilIdle();
    Journal().clear();
  }
}

TEST_F(WindowTest, TrackingAWindowThePointerIsNotOverLeavesAtOnce) {
  Hwnd top = TopLevel({0, 0, 200, 200});
  Hwnd other = Child(top, {50, 50, 100, 100});
  screen->MoveMouse({10, 10});
  RunUntilIdle();
  Journal().clear();
  // The pointer is at (10, 10), over the parent rather than other, so the leave is sent at once.
  EXPECT_TRUE(TrackMouseEvent(other, TME_LEAVE));
  RunUntilIdle();
  EXPECT_EQ(MessagesOf(other, {WM_MOUSELEAVE}).size(), 1u);
  screen->MoveMouse({11, 11});
  RunUntilIdle();
  // The leave ends the tracking, so a later move sends no second leave.
  EXPECT_EQ(MessagesOf(other, {WM_MOUSELEAVE}).size(), 1u);
}

// ---- Moving a top-level window by its body ---------------------------------------------------

LResult DragsItsWindow(Hwnd w, Message m, WParam wp, LParam lp) {
  // On a press, this releases the capture and sends WM_NCLBUTTONDOWN with HTCAPTION to the
  // top-level window, which starts a move just as a press on the caption would.
  if (m == WM_LBUTTONDOWN) {
    ReleaseCapture();
    Send(GetTopLevel(w), WM_NCLBUTTONDOWN, HTCAPTION, 0);
    return 0;
  }
  return RecordingProc(w, m, wp, lp);
}

LResult CaptionEverywhere(Hwnd w, Message m, WParam wp, LParam lp) {
  // Every hit test answers HTCAPTION, so a press anywhere on the body starts the move without help
  // from the procedure.
  if (m == WM_NCHITTEST) return HTCAPTION;
  return RecordingProc(w, m, wp, lp);
}

TEST_F(WindowTest, PressingTheCaptionMovesTheTopLevelWindowWithTheMouse) {
  RegisterClass({"TestDragger", DragsItsWindow});
  RegisterClass({"TestCaption", CaptionEverywhere});
  // Both classes must give the same result. The pointer moves from (150, 150) to (170, 190) while
  // pressed, a shift of (20, 40), which carries the window from (100, 100)-(300, 300) to (120,
  // 140)-(320, 340). The move after the release must not shift it further.
  for (const char* how : {"TestDragger", "TestCaption"}) {
    SCOPED_TRACE(how);
    Hwnd top = TopLevel({100, 100, 300, 300}, kRecordingClass);
    Hwnd body = Child(top, {0, 0, 200, 200}, how);
    RunUntilIdle();
    screen->MoveMouse({150, 150});
    screen->PressMouse({150, 150});
    screen->MoveMouse({160, 170});
    screen->MoveMouse({170, 190});
    screen->ReleaseMouse({170, 190});
    screen->MoveMouse({175, 195});
    RunUntilIdle();
    EXPECT_EQ(GetWindowRect(top), (Rect{120, 140, 320, 340}));
    // The display surface's rect follows the window's rect.
    EXPECT_EQ(screen->Info(SurfaceOf(top))->params.rect, (Rect{120, 140, 320, 340}));
    // The move ended with the release: the next move is an ordinary one.
    EXPECT_FALSE(MessagesOf(body, {WM_MOUSEMOVE}).empty());
    DestroyWindow(top);
    Journal().clear();
  }
}

// ---- Timers and the loop --------------------------------------------------------------------------

TEST_F(WindowTest, TimersFireOnTheDisplayClock) {
  Hwnd top = TopLevel({0, 0, 10, 10});
  // Timers run on the display's clock, which moves only through AdvanceClock; timer 7 is due after
  // 100.
  SetTimer(top, 7, 100);
  screen->AdvanceClock(99);
  RunUntilIdle();
  EXPECT_TRUE(MessagesOf(top, {WM_TIMER}).empty());
  screen->AdvanceClock(1);
  RunUntilIdle();
  // Advancing 250 when the timer is overdue delivers one WM_TIMER rather than one for each missed
  // period, so the total after two firings is 2.
  screen->AdvanceClock(250);  // late: one WM_TIMER, not a burst
  RunUntilIdle();
  EXPECT_EQ(MessagesOf(top, {WM_TIMER}).size(), 2u);
  // A timer message's wParam carries the timer's id.
  EXPECT_EQ(Journal().back().wParam, 7u);
  KillTimer(top, 7);
  screen->AdvanceClock(1000);
  RunUntilIdle();
  // After KillTimer no further WM_TIMER arrives, however far the clock moves.
  EXPECT_EQ(MessagesOf(top, {WM_TIMER}).size(), 2u);
}

TEST_F(WindowTest, TheLoopEndsWhenTheLastWindowIsGone) {
  Hwnd a = TopLevel({0, 0, 10, 10});
  Hwnd b = TopLevel({0, 0, 10, 10});
  // One window closes through a posted WM_CLOSE and the other through the display's close request
  // on its surface. Both end in destruction, and the loop then returns 0.
  Post(a, WM_CLOSE);
  screen->RequestClose(SurfaceOf(b));
  EXPECT_EQ(RunMessageLoop(), 0);
  EXPECT_FALSE(IsWindow(a));
  EXPECT_FALSE(IsWindow(b));
}

// Counts how many times the nested loop returned, to show it ran exactly once.
int modalRounds = 0;
LResult OpensModalLoop(Hwnd w, Message m, WParam wp, LParam lp) {
  if (m == WM_USER) {
    // A nested loop (as a message box runs) ends on its own condition; a quit posted inside
    // it ends it too and stays for the outer loop.
    Post(w, WM_USER + 1);
    // The "done" property is never set, so the nested loop's condition stays false and only the
    // quit posted from WM_USER + 1 ends it.
    RunModalLoop([&] { return GetProp(w, "done") != 0; });
    ++modalRounds;
    return 0;
  }
  if (m == WM_USER + 1) {
    // The quit code 5 is posted inside the nested loop; that loop returns, and the outer
    // RunMessageLoop then returns the same 5.
    PostQuit(5);
    return 0;
  }
  return RecordingProc(w, m, wp, lp);
}

TEST_F(WindowTest, AQuitInsideAModalLoopEndsTheOuterLoopToo) {
  RegisterClass({"TestModal", OpensModalLoop});
  Hwnd w = CreateWindow(0, "TestModal", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, 0);
  modalRounds = 0;
  Post(w, WM_USER);
  EXPECT_EQ(RunMessageLoop(), 5);
  EXPECT_EQ(modalRounds, 1);
  // Quitting ends both loops but destroys no window.
  EXPECT_TRUE(IsWindow(w));
}

}  // namespace
}  // namespace platform::testing
