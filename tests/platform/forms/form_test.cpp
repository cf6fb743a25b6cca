// The form layer on the headless display: a small form built from a table and checked
// control by control, then driven by mouse and keys.
//
// Sections:
//   The sample form
//   Building and events
//   Dialog keys
//   The mouse
//   Loading and the loop
#include "platform/form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/encoding.h"
#include "platform/controls/controls.h"
#include "platform/controls/list_box.h"
#include "platform/display/headless.h"
#include "platform/gdi.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/run_context.h"
#include "platform/window.h"

namespace {

using namespace platform;

// ---- The sample form ------------------------------------------------------------------------

std::vector<std::string> events;  // handler names in the order they ran

void Log(const char* name) { events.push_back(name); }

constexpr Color kBody = Rgb(0, 46, 62);
constexpr Color kWhite = Rgb(255, 255, 255);
constexpr Color kBlack = Rgb(0, 0, 0);
constexpr Color kListBack = Rgb(10, 20, 30);

// Row order is the stacking order: "notice" lies over "results", "panelTitle" lies in
// "panel", which lies in "preview".
// clang-format off
constexpr ControlRow kRows[] = {
    {.kind = ControlKind::Label, .name = "notice", .left = 8, .top = 40, .width = 100,
     .height = 20, .visible = false, .text = "稍等", .textColor = kBlack, .background = kWhite,
     .font = {"微软雅黑", 12, 700}, .align = Align::Center, .layout = TextLayout::SingleLine},
    {.kind = ControlKind::Label, .name = "caption", .left = 200, .top = 150, .width = 80,
     .height = 20, .text = "当前页面：", .textColor = Rgb(192, 192, 192),
     .font = {"微软雅黑", 12, 400}, .layout = TextLayout::SingleLine, .transparent = true},
    {.kind = ControlKind::Button, .name = "exit", .left = 8, .top = 8, .width = 60, .height = 28,
     .tabStop = true, .text = "退出", .cursor = Cursor::Hand, .onClicked = "Exit"},
    {.kind = ControlKind::Button, .name = "ok", .left = 70, .top = 8, .width = 60, .height = 28,
     .tabStop = true, .text = "&A.我知道啦", .onClicked = "Ok"},
    {.kind = ControlKind::Button, .name = "noStop", .left = 140, .top = 8, .width = 40,
     .height = 28, .text = "菜单", .onClicked = "NoStop"},
    {.kind = ControlKind::Edit, .name = "keyword", .left = 8, .top = 150, .width = 150,
     .height = 24, .tabStop = true, .textColor = Rgb(30, 30, 30), .background = kWhite,
     .font = {"微软雅黑", 16, 400}, .onTextChanged = "KeywordChanged"},
    {.kind = ControlKind::Button, .name = "inner", .parent = "panel", .left = 40, .top = 2,
     .width = 16, .height = 16, .onClicked = "Inner"},
    {.kind = ControlKind::Label, .name = "panelTitle", .parent = "panel", .left = 4, .top = 5,
     .width = 30, .height = 20, .text = "视频预览", .textColor = kWhite,
     .font = {"微软雅黑", 12, 700}, .transparent = true},
    {.kind = ControlKind::Picture, .name = "panel", .parent = "preview", .left = 0, .top = 40,
     .width = 60, .height = 30, .background = kBlack},
    {.kind = ControlKind::Picture, .name = "preview", .left = 200, .top = 40, .width = 60,
     .height = 70, .background = kWhite, .stretch = true},
    {.kind = ControlKind::ListBox, .name = "results", .left = 8, .top = 40, .width = 180,
     .height = 100, .tabStop = true, .textColor = Rgb(192, 192, 192), .background = kListBack,
     .font = {"微软雅黑", 14, 400}, .verticalScrollBar = true,
     .onSelectionChanged = "Selected", .onRightButtonDown = "RightPressed"},
    {.kind = ControlKind::Edit, .name = "buffer", .left = 200, .top = 120, .width = 50,
     .height = 20, .visible = false, .tabStop = true, .multiLine = true,
     .verticalScrollBar = true, .border = Border::Sunken, .onTextChanged = "BufferChanged"},
    {.kind = ControlKind::Button, .name = "disabled", .left = 260, .top = 8, .width = 30,
     .height = 28, .tabStop = true, .enabled = false, .text = "x"},
};
// clang-format on

// clang-format off
constexpr FormLayout kForm{.text = "测试窗口", .width = 300, .height = 200, .background = kBody,
                           .moveByBody = true, .defaultButton = "ok", .onCreated = "Created",
                           .controls = kRows};
// clang-format on

// A dialog-framed form owned by another, with no tab stop at all.
// clang-format off
constexpr ControlRow kAboutRows[] = {
    {.kind = ControlKind::Label, .name = "text", .left = 10, .top = 10, .width = 100,
     .height = 30, .text = "关于"},
};
// clang-format on
// clang-format off
constexpr FormLayout kAbout{.text = "关于", .width = 120, .height = 80,
                            .frame = FormFrame::Dialog, .controls = kAboutRows};
// clang-format on

std::string Gbk(std::string_view utf8) { return core::Utf8ToGbk(utf8); }

class FormTest : public testing::Test {
 protected:
  void SetUp() override {
    screen_ = StartHeadless();
    ASSERT_NE(screen_, nullptr);
    RegisterStandardControls();
    events.clear();
    RegisterHandler("Exit", [] { Log("Exit"); });
    RegisterHandler("Ok", [] { Log("Ok"); });
    RegisterHandler("NoStop", [] { Log("NoStop"); });
    RegisterHandler("Inner", [] { Log("Inner"); });
    RegisterHandler("KeywordChanged", [] { Log("KeywordChanged"); });
    RegisterHandler("BufferChanged", [] { Log("BufferChanged"); });
    RegisterHandler("Selected", [] { Log("Selected"); });
    RegisterHandler("RightPressed", [] { Log("RightPressed"); });
    RegisterHandler("Created", [] {
      // The window and its controls exist, hidden, when the created event runs.
      const Hwnd window = FormWindow(kForm);
      const bool ready = window != 0 && !IsWindowVisible(window) &&
                         FindControl(kForm, "results") != 0 && FindControl(kForm, "inner") != 0;
      Log(ready ? "Created" : "Created too early or too late");
    });
  }
  void TearDown() override {
    for (const char* name : {"Exit", "Ok", "NoStop", "Inner", "KeywordChanged", "BufferChanged",
                             "Selected", "RightPressed", "Created"}) {
      RegisterHandler(name, nullptr);
    }
    Stop();
  }

  Hwnd Load(const FormLayout& form = kForm, Hwnd owner = 0) {
    const Hwnd window = LoadForm(form, owner);
    RunUntilIdle();
    return window;
  }
  Hwnd Control(std::string_view name) { return FindControl(kForm, name); }
  // A point of the form's client area on the screen.
  Point OnScreen(Point client) { return ClientToScreen(FormWindow(kForm), client); }
  // The presented colour at a point of the form's client area, as a colour reference.
  Color PixelOfForm(Point client) {
    const uint32_t argb = screen_->PixelAt(SurfaceOf(FormWindow(kForm)), client);
    return Rgb(uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb));
  }
  void Key(uint32_t key, uint32_t modifiers = 0) {
    screen_->PressKey(key, modifiers);
    RunUntilIdle();
  }
  void Click(Point client, display::MouseButton button = display::MouseButton::Left) {
    screen_->Click(OnScreen(client), button);
    RunUntilIdle();
  }

  display::HeadlessDisplay* screen_ = nullptr;
};

// ---- Building and events --------------------------------------------------------------------

TEST_F(FormTest, ControlsStandWhereTheTableSays) {
  const Hwnd window = Load();
  ASSERT_NE(window, 0u);
  EXPECT_EQ(events, std::vector<std::string>{"Created"});
  EXPECT_EQ(GetWindowRect(window), (Rect{490, 412, 790, 612})) << "centred on 1280 x 1024";
  EXPECT_EQ(GetWindowText(window), Gbk("测试窗口"));
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(GetParent(window), 0u);

  struct Expected {
    const char* name;
    const char* parent;  // "" for the window
    Rect rect;           // in the parent's client coordinates
    const char* className;
    bool visible;
  } expected[] = {
      {"notice", "", {8, 40, 108, 60}, "Static", false},
      {"caption", "", {200, 150, 280, 170}, "Static", true},
      {"exit", "", {8, 8, 68, 36}, "Button", true},
      {"ok", "", {70, 8, 130, 36}, "Button", true},
      {"noStop", "", {140, 8, 180, 36}, "Button", true},
      {"keyword", "", {8, 150, 158, 174}, "Edit", true},
      {"inner", "panel", {40, 2, 56, 18}, "Button", true},
      {"panelTitle", "panel", {4, 5, 34, 25}, "Static", true},
      {"panel", "preview", {0, 40, 60, 70}, "Static", true},
      {"preview", "", {200, 40, 260, 110}, "Static", true},
      {"results", "", {8, 40, 188, 140}, "ListBox", true},
      {"buffer", "", {200, 120, 250, 140}, "Edit", false},
      {"disabled", "", {260, 8, 290, 36}, "Button", true},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    const Hwnd control = Control(e.name);
    ASSERT_NE(control, 0u);
    const Hwnd parent = *e.parent ? Control(e.parent) : window;
    EXPECT_EQ(GetParent(control), parent);
    const Rect screen = GetWindowRect(control);
    const Point topLeft = ScreenToClient(parent, {screen.left, screen.top});
    EXPECT_EQ((Rect{topLeft.x, topLeft.y, topLeft.x + screen.Width(), topLeft.y + screen.Height()}),
              e.rect);
    EXPECT_EQ(GetClassName(control), e.className);
    EXPECT_EQ(IsWindowVisible(control), e.visible);
  }
  EXPECT_EQ(Control("nothing"), 0u);

  // Stacking: the table's order among siblings, the first row on top.
  std::vector<Hwnd> topLevelRows;
  for (const char* name : {"notice", "caption", "exit", "ok", "noStop", "keyword", "preview",
                           "results", "buffer", "disabled"}) {
    topLevelRows.push_back(Control(name));
  }
  EXPECT_EQ(GetChildren(window), topLevelRows);
  EXPECT_EQ(GetChildren(Control("panel")),
            (std::vector<Hwnd>{Control("inner"), Control("panelTitle")}));

  // Texts in GBK, styles as the rows ask.
  EXPECT_EQ(GetWindowText(Control("ok")), Gbk("&A.我知道啦"));
  EXPECT_EQ(GetWindowText(Control("caption")), Gbk("当前页面："));
  EXPECT_EQ(GetWindowStyle(Control("ok")) & 0xF, 0x1u) << "the default button";
  EXPECT_EQ(GetWindowStyle(Control("exit")) & 0xF, 0x0u);
  for (const char* name : {"exit", "ok", "keyword", "results", "buffer", "disabled"}) {
    EXPECT_TRUE(GetWindowStyle(Control(name)) & WS_TABSTOP) << name;
  }
  EXPECT_FALSE(GetWindowStyle(Control("noStop")) & WS_TABSTOP);
  EXPECT_FALSE(IsWindowEnabled(Control("disabled")));
  EXPECT_TRUE(GetWindowExStyle(Control("caption")) & WS_EX_TRANSPARENT);
  EXPECT_FALSE(GetWindowExStyle(Control("notice")) & WS_EX_TRANSPARENT);
  EXPECT_TRUE(GetWindowExStyle(Control("buffer")) & WS_EX_CLIENTEDGE);
  EXPECT_TRUE(GetWindowStyle(Control("buffer")) & WS_VSCROLL);
  EXPECT_TRUE(GetWindowStyle(Control("buffer")) & 0x4) << "ES_MULTILINE";
  EXPECT_FALSE(GetWindowStyle(Control("keyword")) & 0x4) << "one line";
  EXPECT_EQ(GetWindowStyle(Control("notice")) & 0x203, 0x201u) << "centred, one line";
  EXPECT_EQ(GetWindowStyle(Control("preview")) & 0x4F, 0x4Eu) << "a stretched picture";

  // Fonts: one per distinct face, height and weight; none where the row gives none.
  const Hfont bold12 = Hfont(Send(Control("notice"), WM_GETFONT));
  EXPECT_NE(bold12, 0u);
  EXPECT_EQ(Hfont(Send(Control("panelTitle"), WM_GETFONT)), bold12);
  EXPECT_NE(Hfont(Send(Control("caption"), WM_GETFONT)), bold12);
  EXPECT_NE(Hfont(Send(Control("keyword"), WM_GETFONT)), 0u);
  EXPECT_EQ(Hfont(Send(Control("buffer"), WM_GETFONT)), 0u);
}

TEST_F(FormTest, ColoursAndStackingOnTheScreen) {
  Load();
  ShowWindow(Control("notice"), Show::Show);
  RunUntilIdle();
  struct Sample {
    const char* what;
    Point at;
    Color color;
  } samples[] = {
      {"the window's background", {295, 195}, kBody},
      {"the list box's background", {100, 130}, kListBack},
      {"the shown label above the list box", {12, 43}, kWhite},
      {"the picture box's background", {230, 45}, kWhite},
      {"the nested panel's background", {205, 100}, kBlack},
      {"a transparent label shows the window beneath", {275, 165}, kBody},
      {"a transparent label in the panel shows the panel", {205, 95}, kBlack},
      {"the edit box's background", {150, 160}, kWhite},
  };
  for (const Sample& s : samples) {
    EXPECT_EQ(PixelOfForm(s.at), s.color) << s.what;
  }
}

TEST_F(FormTest, EventsReachTheirHandlersByName) {
  Load();
  for (const char* entry : {"one", "two", "three"}) {
    Send(Control("results"), LB_ADDSTRING, 0, LParam(entry));
  }
  events.clear();
  Click({20, 20});   // exit
  Click({150, 20});  // noStop
  Click({245, 85});  // inner: a button inside a picture inside a picture
  Click({30, 45});   // results: the first entry
  Click({30, 45}, display::MouseButton::Right);
  SetWindowText(Control("keyword"), Gbk("猫"));
  SetWindowText(Control("buffer"), "");  // hidden, and the same text again
  SetWindowText(Control("buffer"), "");
  RunUntilIdle();
  EXPECT_EQ(events, (std::vector<std::string>{"Exit", "NoStop", "Inner", "Selected", "RightPressed",
                                              "KeywordChanged", "BufferChanged", "BufferChanged"}));

  // A name nobody registered does nothing; registering it later makes it work.
  RegisterHandler("Exit", nullptr);
  events.clear();
  Click({20, 20});
  EXPECT_TRUE(events.empty());
  RegisterHandler("Exit", [] { Log("Exit again"); });
  Click({20, 20});
  EXPECT_EQ(events, std::vector<std::string>{"Exit again"});
}

// ---- Dialog keys ----------------------------------------------------------------------------

TEST_F(FormTest, TabAndShiftTabWalkTheTabStops) {
  Load();
  // The first tab stop has the focus at the start; hidden and disabled ones are passed.
  EXPECT_EQ(GetFocus(), Control("exit"));
  const char* forward[] = {"ok", "keyword", "results", "exit", "ok"};
  for (const char* name : forward) {
    Key(VK_TAB);
    EXPECT_EQ(GetFocus(), Control(name)) << "Tab to " << name;
  }
  const char* backward[] = {"exit", "results", "keyword"};
  for (const char* name : backward) {
    Key(VK_TAB, MOD_SHIFT);
    EXPECT_EQ(GetFocus(), Control(name)) << "Shift+Tab to " << name;
  }
  // A tab stop shown later joins in.
  ShowWindow(Control("buffer"), Show::Show);
  Key(VK_TAB);  // keyword -> results
  Key(VK_TAB);
  EXPECT_EQ(GetFocus(), Control("buffer"));
}

TEST_F(FormTest, EnterPressesTheDefaultButtonUnlessAButtonHasTheFocus) {
  Load();
  struct Case {
    const char* focus;
    const char* expectedEvent;  // what Enter runs
  } cases[] = {
      {"keyword", "Ok"},  // from an edit box: the default button
      {"results", "Ok"},
      {"exit", "Exit"},  // a focused button takes Enter itself
  };
  for (const Case& c : cases) {
    SetFocus(Control(c.focus));
    events.clear();
    Key(VK_RETURN);
    EXPECT_EQ(events, std::vector<std::string>{c.expectedEvent}) << "focus on " << c.focus;
    EXPECT_EQ(GetFocus(), Control(c.focus)) << "focus on " << c.focus;
  }

  // While an input method composes, Enter is the input method's.
  SetFocus(Control("keyword"));
  screen_->Compose("zhong");
  RunUntilIdle();
  events.clear();
  Key(VK_RETURN);
  EXPECT_TRUE(events.empty());
  screen_->Compose("");
  RunUntilIdle();
  Key(VK_RETURN);
  EXPECT_EQ(events, std::vector<std::string>{"Ok"});
}

// A search box: Enter in it presses its own button, not the form's default one, and leaves
// the focus in the box; everywhere else Enter keeps its meaning.
TEST_F(FormTest, EnterInABoxThatNamesAButtonPressesThatButton) {
  // clang-format off
  static constexpr ControlRow rows[] = {
      {.kind = ControlKind::Edit, .name = "query", .left = 0, .top = 0, .width = 80,
       .height = 20, .tabStop = true, .enterPresses = "find"},
      {.kind = ControlKind::Button, .name = "find", .left = 90, .top = 0, .width = 40,
       .height = 20, .tabStop = true, .onClicked = "Find"},
      {.kind = ControlKind::Button, .name = "ok", .left = 0, .top = 30, .width = 40,
       .height = 20, .tabStop = true, .onClicked = "Ok"},
      {.kind = ControlKind::Edit, .name = "other", .left = 0, .top = 60, .width = 80,
       .height = 20, .tabStop = true},
  };
  // clang-format on
  static constexpr FormLayout search{.text = "search",
                                     .width = 150,
                                     .height = 100,
                                     .defaultButton = "ok",
                                     .initialFocus = "query",
                                     .controls = rows};
  RegisterHandler("Find", [] { Log("Find"); });
  Load(search);
  const Hwnd query = FindControl(search, "query");
  ASSERT_EQ(GetFocus(), query) << "the initial focus the table names";

  struct Case {
    const char* focus;
    bool findEnabled;
    std::vector<std::string> ran;
  };
  const Case cases[] = {
      {"query", true, {"Find"}},
      {"other", true, {"Ok"}},   // another box: the default button
      {"find", true, {"Find"}},  // the focused button itself
      {"ok", true, {"Ok"}},
      {"query", false, {}},  // the box's button is disabled: nothing, not the default
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.focus);
    EnableWindow(FindControl(search, "find"), c.findEnabled);
    SetFocus(FindControl(search, c.focus));
    events.clear();
    Key(VK_RETURN);
    EXPECT_EQ(events, c.ran);
    EXPECT_EQ(GetFocus(), FindControl(search, c.focus)) << "Enter never moves the focus";
  }

  // While an input method composes in the box, Enter is the input method's.
  EnableWindow(FindControl(search, "find"), true);
  SetFocus(query);
  screen_->Compose("sou");
  RunUntilIdle();
  events.clear();
  Key(VK_RETURN);
  EXPECT_TRUE(events.empty());
  screen_->Compose("");
  RunUntilIdle();
  RegisterHandler("Find", nullptr);
  DestroyForm(search);
}

TEST_F(FormTest, AltAndTheMnemonicPressItsButton) {
  Load();
  SetFocus(Control("keyword"));
  events.clear();
  Key('A', MOD_ALT);
  EXPECT_EQ(events, std::vector<std::string>{"Ok"});
  EXPECT_EQ(GetFocus(), Control("keyword")) << "pressing by key leaves the focus alone";
  events.clear();
  Key('B', MOD_ALT);  // no button has B
  Key('A');           // without Alt it is an ordinary key
  EXPECT_TRUE(events.empty());
}

TEST_F(FormTest, EscClosesTheWindowAndUnloadsTheForm) {
  const Hwnd window = Load();
  const Hwnd keyword = Control("keyword");
  SetFocus(keyword);
  Key(VK_ESCAPE);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(IsWindow(keyword));
  EXPECT_EQ(FormWindow(kForm), 0u);
  EXPECT_EQ(FindControl(kForm, "keyword"), 0u);

  // Loaded again, it is a new window with new controls.
  const Hwnd again = Load();
  EXPECT_NE(again, 0u);
  EXPECT_NE(again, window);
  EXPECT_NE(Control("keyword"), keyword);
}

TEST_F(FormTest, WithoutEscClosingOrADefaultButtonTheKeysGoToTheControl) {
  // clang-format off
  static constexpr ControlRow rows[] = {
      {.kind = ControlKind::Edit, .name = "first", .left = 0, .top = 0, .width = 50,
       .height = 20, .tabStop = true},
      {.kind = ControlKind::Edit, .name = "second", .left = 0, .top = 30, .width = 50,
       .height = 20, .tabStop = true},
  };
  // clang-format on
  static constexpr FormLayout plain{
      .text = "plain", .width = 100, .height = 100, .escCloses = false, .controls = rows};
  static constexpr FormLayout moving{.text = "moving",
                                     .width = 100,
                                     .height = 100,
                                     .enterMovesFocus = true,
                                     .initialFocus = "second",
                                     .controls = rows};
  const Hwnd window = Load(plain);
  const Hwnd first = FindControl(plain, "first");
  Key(VK_ESCAPE);
  Key(VK_RETURN);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_EQ(GetFocus(), first) << "Enter does not move the focus";
  DestroyForm(plain);

  Load(moving);
  EXPECT_EQ(GetFocus(), FindControl(moving, "second"));
  Key(VK_RETURN);
  EXPECT_EQ(GetFocus(), FindControl(moving, "first"));
}

// ---- The mouse ------------------------------------------------------------------------------

TEST_F(FormTest, TheBodyMovesTheWindowAndControlsKeepTheMouse) {
  const Hwnd window = Load();
  struct Case {
    const char* where;
    Point pressed;  // client point where the drag starts
    bool moves;
  } cases[] = {
      {"the window's own surface", {280, 100}, true},
      {"a transparent label", {210, 160}, true},
      {"a button", {20, 20}, false},
      {"the list box", {100, 100}, false},
  };
  for (const Case& c : cases) {
    const Rect before = GetWindowRect(window);
    const Point from = ClientToScreen(window, c.pressed);
    screen_->MoveMouse(from);
    screen_->PressMouse(from);
    RunUntilIdle();
    screen_->MoveMouse({from.x + 30, from.y + 20});
    RunUntilIdle();
    screen_->ReleaseMouse({from.x + 30, from.y + 20});
    RunUntilIdle();
    const Rect after = GetWindowRect(window);
    if (c.moves) {
      EXPECT_EQ(after.left - before.left, 30) << c.where;
      EXPECT_EQ(after.top - before.top, 20) << c.where;
    } else {
      EXPECT_EQ(after, before) << c.where;
    }
  }
}

TEST_F(FormTest, HandCursorOverItsControlOnly) {
  Load();
  screen_->MoveMouse(OnScreen({20, 20}));  // exit: hand
  RunUntilIdle();
  EXPECT_EQ(screen_->CurrentCursor(), Cursor::Hand);
  screen_->MoveMouse(OnScreen({80, 20}));  // ok: arrow
  RunUntilIdle();
  EXPECT_EQ(screen_->CurrentCursor(), Cursor::Arrow);
}

// ---- Loading and the loop -------------------------------------------------------------------

// The program's loop ends when its last form goes, though a helper window (a tooltip
// window, say) lives on; it is not ended by a form that goes while another stays.
TEST_F(FormTest, TheLoopEndsWithTheLastForm) {
  const Hwnd helper = CreateWindow(0, "Static", "", WS_POPUP, 0, 0, 10, 10, 0);
  ASSERT_NE(helper, 0u);
  const Hwnd main = Load();
  Load(kAbout, main);
  SetActiveWindow(FormWindow(kAbout));
  RunUntilIdle();
  events.clear();
  screen_->PressKey(VK_ESCAPE);  // closes the about form only
  RegisterHandler("Exit", [] {
    Log("Exit");
    DestroyForm(kForm);
  });
  screen_->Click(OnScreen({20, 20}));  // exit, once the loop runs
  EXPECT_EQ(RunFormLoop(), 0);
  EXPECT_EQ(events, std::vector<std::string>{"Exit"}) << "the loop ran past the first Esc";
  EXPECT_EQ(FormWindow(kForm), 0u);
  EXPECT_TRUE(IsWindow(helper));
}

TEST_F(FormTest, LoadingALoadedFormRestoresOrActivatesIt) {
  const Hwnd main = Load();
  const Hwnd about = Load(kAbout, main);
  ASSERT_NE(about, 0u);
  EXPECT_EQ(GetOwner(about), main);
  const size_t windows = GetTopLevelWindows().size();

  ShowWindow(about, Show::Minimize);
  RunUntilIdle();
  ASSERT_TRUE(IsIconic(about));
  EXPECT_EQ(Load(kAbout, main), about);
  EXPECT_FALSE(IsIconic(about)) << "restored";

  SetActiveWindow(main);
  RunUntilIdle();
  EXPECT_EQ(Load(kAbout, main), about);
  EXPECT_EQ(GetActiveWindow(), about) << "activated";
  EXPECT_EQ(GetTopLevelWindows().size(), windows) << "no second window";

  // Destroying the owner takes the owned form with it; both can be loaded again.
  DestroyForm(kForm);
  RunUntilIdle();
  EXPECT_EQ(FormWindow(kAbout), 0u);
  EXPECT_FALSE(IsWindow(about));
  EXPECT_NE(Load(), 0u);
  EXPECT_NE(Load(kAbout, FormWindow(kForm)), 0u);
  EXPECT_FALSE(DestroyForm(FormLayout{}));
}

TEST_F(FormTest, AParentThatIsMissingMakesNoWindowAndIsReported) {
  // clang-format off
  static constexpr ControlRow rows[] = {
      {.kind = ControlKind::Label, .name = "orphan", .parent = "nobody", .width = 10,
       .height = 10},
  };
  // clang-format on
  static constexpr FormLayout broken{.text = "broken", .width = 50, .height = 50, .controls = rows};
  // The failure is reported in a message box, which Enter closes.
  screen_->PressKey(VK_RETURN);
  EXPECT_EQ(LoadForm(broken), 0u);
  EXPECT_EQ(FormWindow(broken), 0u);
  EXPECT_TRUE(GetTopLevelWindows().empty());
}

// Starting the form layer as the tests ask for it: the headless screen, the standard
// controls, and the program's directory as the current one.
TEST(StartForms, HeadlessWhenTheEnvironmentAsks) {
  ASSERT_EQ(setenv("ZEZIZIV_DISPLAY", "headless", 1), 0);
  std::string error;
  ASSERT_TRUE(StartForms(DisplayChoice::FromEnvironment, &error)) << error;
  EXPECT_EQ(GetScreenSize(), (Size{1280, 1024}));
  EXPECT_TRUE(IsClassRegistered("Button"));
  EXPECT_TRUE(IsClassRegistered("tooltips_class32"));
  EXPECT_EQ(std::filesystem::current_path().string(), RunDirectory());
  EXPECT_FALSE(StartForms(DisplayChoice::Headless, &error)) << "started twice";
  EXPECT_FALSE(error.empty());
  Stop();
  unsetenv("ZEZIZIV_DISPLAY");
}

}  // namespace
