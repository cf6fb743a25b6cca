// The two windows as their tables lay them out, control by control, and as the screen
// shows them before any search.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/service_addresses.h"
#include "core/encoding.h"
#include "platform/controls/button.h"
#include "platform/controls/edit.h"
#include "platform/controls/list_box.h"
#include "platform/controls/static_control.h"
#include "platform/form.h"
#include "platform/gdi.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "tests/app/app_fixture.h"

namespace app {
namespace {

using namespace platform;

// The window's body colour, and the white and black the samples compare against.
constexpr Color kBody = Rgb(0, 46, 62);
constexpr Color kWhite = Rgb(255, 255, 255);
constexpr Color kBlack = Rgb(0, 0, 0);

struct Font {
  int height = 0;  // 0: the default GUI font
  // The tables' normal text uses 400; bold12 uses 700.
  int weight = 400;
};

// What every control of a table must be.
struct Expected {
  const char* name;
  const char* parent;  // "" for the window
  Rect rect;           // in the parent's client coordinates
  const char* className;
  bool visible;
  const char* text;
  Font font;
};

// The font a control draws with measures like the face chain at that height and weight.
void ExpectFont(Hwnd control, Font font) {
  // WM_GETFONT gives 0 when the control keeps the default GUI font.
  const Hfont used = Hfont(Send(control, WM_GETFONT));
  if (font.height == 0) {
    EXPECT_EQ(used, 0u) << "the default GUI font";
    return;
  }
  ASSERT_NE(used, 0u);
  // The reference font is made with the expected face, height and weight, so the control's font is
  // checked by how it measures rather than by its handle.
  const Hfont reference =
      CreateFont(FontSpec{core::Utf8ToGbk("微软雅黑"), -font.height, font.weight, 134});
  // The sample mixes Chinese, Latin and digits, so a face that differs in any of these scripts
  // changes the extent.
  const std::string sample = core::Utf8ToGbk("视频预览 Search 0123");
  // One memory DC measures both fonts in turn; the reference font is deleted once measured.
  const Hdc dc = CreateCompatibleDC(0);
  SelectObject(dc, used);
  const TextMetrics usedMetrics = GetTextMetrics(dc);
  const Size usedExtent = GetTextExtent(dc, sample);
  SelectObject(dc, reference);
  const TextMetrics referenceMetrics = GetTextMetrics(dc);
  const Size referenceExtent = GetTextExtent(dc, sample);
  DeleteDC(dc);
  DeleteObject(reference);
  EXPECT_EQ(usedMetrics.height, referenceMetrics.height);
  EXPECT_EQ(usedMetrics.ascent, referenceMetrics.ascent);
  EXPECT_EQ(usedExtent, referenceExtent) << "height " << font.height << ", weight " << font.weight;
}

class MainWindowTest : public testing::AppTest {
 protected:
  // A missing control ends this helper at the ASSERT, skipping the checks of the controls after
  // it.
  void ExpectControls(const FormLayout& layout, Hwnd window, const std::vector<Expected>& all) {
    for (const Expected& e : all) {
      SCOPED_TRACE(e.name);
      const Hwnd control = FindControl(layout, e.name);
      ASSERT_NE(control, 0u);
      // An empty parent name means the window itself; only the first character is tested.
      const Hwnd parent = *e.parent ? FindControl(layout, e.parent) : window;
      EXPECT_EQ(GetParent(control), parent);
      EXPECT_EQ(RectInParent(control), e.rect);
      EXPECT_EQ(GetClassName(control), e.className);
      EXPECT_EQ(IsWindowVisible(control), e.visible);
      EXPECT_EQ(TextOf(control), e.text);
      ExpectFont(control, e.font);
    }
  }
  // Handles in the order of the names given, for comparing with a stacking order.
  std::vector<Hwnd> Controls(const FormLayout& layout, std::vector<const char*> names) {
    std::vector<Hwnd> out;
    for (const char* name : names) out.push_back(FindControl(layout, name));
    return out;
  }
};

TEST_F(MainWindowTest, EveryControlOfTheMainWindowStandsAsLaidOut) {
  const Hwnd window = LoadMainWindow();
  ASSERT_NE(window, 0u);
  EXPECT_EQ(window, MainWindow());
  EXPECT_EQ(TextOf(window), "zeziziv");
  // The window is 575 x 550: (1280 - 575) / 2 = 352.5 gives 352, and (1024 - 550) / 2 = 237.
  EXPECT_EQ(GetWindowRect(window), (Rect{352, 237, 927, 787})) << "centred on 1280 x 1024";
  EXPECT_TRUE(IsWindowVisible(window));
  const uint32_t style = GetWindowStyle(window);
  // The check needs every bit of WS_CAPTION, so a style carrying only some of them passes.
  EXPECT_FALSE((style & WS_CAPTION) == WS_CAPTION) << "no title bar";
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(GetWindowExStyle(window) & WS_EX_TOOLWINDOW) << "shown in the taskbar";
  // The headless screen keeps what the window was created with: its UTF-8 title and whether it has
  // a taskbar button.
  const auto surface = screen->Info(SurfaceOf(window));
  ASSERT_TRUE(surface.has_value());
  EXPECT_EQ(surface->params.titleUtf8, "zeziziv");
  EXPECT_TRUE(surface->params.taskbar);

  const Font bold12{12, 700}, normal12{12, 400}, none{};
  // clang-format off
  const std::vector<Expected> all = {
      {"loadingLabel", "", {8, 136, 192, 160}, "Static", false, "稍等,数据正在读取....", bold12},
      {"pageLabel", "", {208, 96, 312, 120}, "Static", true, "当前页面：", normal12},
      {"exitButton", "", {139, 94, 199, 122}, "Button", true, "退出", none},
      {"menuButton", "", {341, 40, 369, 73}, "Button", true, "菜单", none},
      {"appIconPicture", "", {8, 11, 24, 27}, "Static", true, "", none},
      {"appTitleLabel", "", {30, 7, 176, 31}, "Static", true, "Pelora视频快搜 β0.1", bold12},
      {"searchButton", "", {255, 40, 298, 72}, "Button", true, "按钮", none},
      {"nextPageButton", "", {73, 94, 133, 122}, "Button", true, "下一页", none},
      {"prevPageButton", "", {7, 94, 67, 122}, "Button", true, "上一页", none},
      {"playButton", "", {301, 40, 329, 73}, "Button", true, "播放", none},
      {"keywordEdit", "", {8, 39, 247, 72}, "Edit", true, "", {16, 400}},
      {"accentStripPicture", "", {-4, 0, 584, 4}, "Static", true, "", none},
      {"previewTitleLabel", "previewCaptionPanel", {4, 5, 144, 55}, "Static", true, "视频预览",
       bold12},
      // The skin's picture box names itself.
      {"previewCaptionPanel", "previewPicture", {0, 44, 148, 104}, "Static", true,
       "Tessil真彩控件.图片框", none},
      {"previewPicture", "", {396, 8, 543, 112}, "Static", true, "", none},
      {"resultList", "", {6, 136, 570, 529}, "ListBox", true, "", {14, 400}},
      {"resultsBuffer", "", {288, 75, 376, 131}, "Edit", false, "", none},
  };
  // clang-format on
  ExpectControls(MainWindowLayout(), window, all);
  // A name the table does not have gives 0.
  EXPECT_EQ(MainControl("nothing"), 0u);

  // Stacking: the table's order among siblings, the first on top.
  EXPECT_EQ(GetChildren(window),
            Controls(MainWindowLayout(),
                     {"loadingLabel", "pageLabel", "exitButton", "menuButton", "appIconPicture",
                      "appTitleLabel", "searchButton", "nextPageButton", "prevPageButton",
                      "playButton", "keywordEdit", "accentStripPicture", "previewPicture",
                      "resultList", "resultsBuffer"}));
  // The nested controls are listed only under their own parents, not among the window's children
  // above.
  EXPECT_EQ(GetChildren(MainControl("previewPicture")),
            Controls(MainWindowLayout(), {"previewCaptionPanel"}));
  EXPECT_EQ(GetChildren(MainControl("previewCaptionPanel")),
            Controls(MainWindowLayout(), {"previewTitleLabel"}));

  // Kinds and options the styles carry.
  for (const char* name : {"pageLabel", "appTitleLabel", "previewTitleLabel"}) {
    // These three labels draw over what lies behind them.
    EXPECT_TRUE(GetWindowExStyle(MainControl(name)) & WS_EX_TRANSPARENT) << name;
  }
  EXPECT_FALSE(GetWindowExStyle(MainControl("loadingLabel")) & WS_EX_TRANSPARENT);
  // SS_TYPEMASK isolates the static's kind and alignment; SS_CENTERIMAGE adds vertical centring.
  EXPECT_EQ(GetWindowStyle(MainControl("loadingLabel")) & (SS_TYPEMASK | SS_CENTERIMAGE),
            uint32_t(SS_CENTER | SS_CENTERIMAGE))
      << "centred both ways, one line";
  EXPECT_EQ(GetWindowStyle(MainControl("previewTitleLabel")) & (SS_TYPEMASK | SS_CENTERIMAGE),
            uint32_t(SS_LEFT))
      << "left-aligned, wrapped from the top";
  for (const char* name : {"pageLabel", "appTitleLabel"}) {
    EXPECT_EQ(GetWindowStyle(MainControl(name)) & (SS_TYPEMASK | SS_CENTERIMAGE),
              uint32_t(SS_LEFT | SS_CENTERIMAGE))
        << name;
  }
  EXPECT_TRUE(GetWindowStyle(MainControl("previewPicture")) & SS_REALSIZECONTROL) << "stretched";
  EXPECT_FALSE(GetWindowStyle(MainControl("appIconPicture")) & SS_REALSIZECONTROL);
  const uint32_t keyword = GetWindowStyle(MainControl("keywordEdit"));
  // A single-line box with no border and no scroll bar.
  EXPECT_FALSE(keyword & (ES_MULTILINE | ES_NOHIDESEL | WS_VSCROLL | WS_BORDER));
  EXPECT_FALSE(GetWindowExStyle(MainControl("keywordEdit")) & WS_EX_CLIENTEDGE) << "no border";
  const uint32_t buffer = GetWindowStyle(MainControl("resultsBuffer"));
  EXPECT_TRUE(buffer & ES_MULTILINE);
  EXPECT_TRUE(buffer & WS_VSCROLL);
  EXPECT_TRUE(GetWindowExStyle(MainControl("resultsBuffer")) & WS_EX_CLIENTEDGE) << "sunken";
  EXPECT_TRUE(GetWindowStyle(MainControl("resultList")) & WS_VSCROLL);
  for (const char* name : {"exitButton", "menuButton", "searchButton", "nextPageButton",
                           "prevPageButton", "playButton"}) {
    // The skin draws every face: no default button's frame, no text.
    EXPECT_EQ(GetWindowStyle(MainControl(name)) & BS_TYPEMASK, uint32_t(BS_OWNERDRAW)) << name;
  }
}

TEST_F(MainWindowTest, TabWalksTheTabStopsInStackingOrder) {
  LoadMainWindow();
  const std::vector<const char*> order = {"exitButton",     "searchButton", "nextPageButton",
                                          "prevPageButton", "keywordEdit",  "resultList"};
  const size_t start = 4;  // the keyword box has the focus at the start
  EXPECT_EQ(GetFocus(), MainControl(order[start])) << "the keyword box has the focus";
  // With 6 stops and start 4, Tab goes to resultList, (4 + 1) % 6 = 5, then wraps to exitButton at
  // 0, and the sixth press returns to keywordEdit.
  for (size_t step = 1; step <= order.size(); ++step) {
    PressKey(VK_TAB);
    const char* expected = order[(start + step) % order.size()];
    EXPECT_EQ(GetFocus(), MainControl(expected)) << "Tab " << step << " to " << expected;
  }
  // Without WS_TABSTOP these two are not in `order`.
  for (const char* name : {"menuButton", "playButton"}) {
    EXPECT_FALSE(GetWindowStyle(MainControl(name)) & WS_TABSTOP) << name;
  }
  EXPECT_TRUE(GetWindowStyle(MainControl("resultsBuffer")) & WS_TABSTOP)
      << "a tab stop, passed over while hidden";

  // Enter in the keyword box presses the search button and leaves the focus in the box;
  // in the list it presses nothing (no default button).
  static int searches = 0;
  // Static so the captureless handler can reach it; reset because it keeps its value across runs
  // in the same process.
  searches = 0;
  RegisterHandler("StartSearch", [] { ++searches; });
  const struct {
    const char* focus;
    int searches;
  } enters[] = {{"keywordEdit", 1}, {"resultList", 0}};
  for (const auto& enter : enters) {
    SetFocus(MainControl(enter.focus));
    // Reset for each case, so the count holds only this Enter's searches.
    searches = 0;
    PressKey(VK_RETURN);
    EXPECT_EQ(searches, enter.searches) << "Enter in " << enter.focus;
    EXPECT_EQ(GetFocus(), MainControl(enter.focus)) << "Enter in " << enter.focus;
  }
  EXPECT_TRUE(IsWindow(MainWindow()));
}

TEST_F(MainWindowTest, TheScreenBeforeAnySearch) {
  const Hwnd window = LoadMainWindow();
  // Saved for inspection; the test never reads it back.
  screen->SavePng(SurfaceOf(window), ::testing::TempDir() + "/main_window_headless.png");
  struct Sample {
    const char* what;
    Point at;
    Color color;
  } samples[] = {
      {"the window's body", {560, 60}, kBody},
      {"the window's body below the list", {300, 540}, kBody},
      {"the list area", {300, 300}, kBody},
      {"the accent strip, left end", {0, 0}, Rgb(51, 181, 229)},
      {"the accent strip, right end", {574, 3}, Rgb(51, 181, 229)},
      {"below the strip", {380, 5}, kBody},
      {"the keyword box", {240, 60}, kWhite},
  };
  // List area, keyword box and strip come from the table's rects: the strip {-4, 0, 584, 4}
  // overhangs the 575-pixel window, so x 0 and 574 and rows 0 to 3 are strip; y 5 is just below
  // it.
  for (const Sample& s : samples) {
    EXPECT_EQ(PixelOf(window, s.at), s.color) << s.what << " at " << s.at.x << ", " << s.at.y;
  }

  // The colour bars stretched to 147 pixels: seven bars of 21, above the caption panel.
  const Color bars[] = {Rgb(255, 255, 255), Rgb(255, 255, 0), Rgb(0, 255, 255), Rgb(0, 255, 0),
                        Rgb(255, 0, 255),   Rgb(255, 0, 0),   Rgb(0, 0, 255)};
  for (int bar = 0; bar < 7; ++bar) {
    // previewPicture is 396 to 543, 147 wide; each sample is the middle of its bar: bar 0 at x
    // 406, bar 6 at 532.
    const Point at{396 + 21 * bar + 10, 30};
    const Color got = PixelOf(window, at);
    for (int shift : {0, 8, 16}) {
      // Each of the three low bytes is compared on its own, with a tolerance of 24 for the
      // blending that stretching causes.
      EXPECT_NEAR(int((got >> shift) & 0xFF), int((bars[bar] >> shift) & 0xFF), 24)
          << "bar " << bar << " at " << at.x << ", " << at.y;
    }
  }

  // "视频预览" in white in the caption panel's upper left.
  int white = 0;
  // The title label sits at picture 396,8 plus panel 0,44 plus label 4,5, so from 400,57; this
  // scans its first 70 x 23 pixels.
  for (int y = 57; y < 80; ++y) {
    for (int x = 400; x < 470; ++x) white += PixelOf(window, {x, y}) == kWhite;
  }
  EXPECT_GT(white, 20) << "the preview title's white text";
  // The title and the page label draw over the body, no box of their own.
  EXPECT_EQ(PixelOf(window, {174, 9}), kBody) << "the title label's right end";
  EXPECT_EQ(PixelOf(window, {310, 98}), kBody) << "the page label's right end";
}

TEST_F(MainWindowTest, TheProgramIconShowsAtItsNaturalSixteenPixels) {
  const Hwnd window = LoadMainWindow();
  // The 16-pixel image of the icon, not a corner of a larger one: the blue square fills
  // the control and its white glass lies within.
  int blue = 0, whiteish = 0;
  // The control's 16 x 16 area, 256 pixels; more than 80 bluish and 8 near-white ones are
  // expected.
  for (int y = 11; y < 27; ++y) {
    for (int x = 8; x < 24; ++x) {
      const Color c = PixelOf(window, {x, y});
      blue += BlueOf(c) > 150 && RedOf(c) < 120;
      whiteish += RedOf(c) > 200 && GreenOf(c) > 200 && BlueOf(c) > 200;
    }
  }
  EXPECT_GT(blue, 80);
  EXPECT_GT(whiteish, 8);
  // x 30 is past the icon control's right edge 24, at the transparent title label's left edge, so
  // the body shows.
  EXPECT_EQ(PixelOf(window, {30, 11}), kBody) << "nothing drawn beyond the 16 pixels";
}

TEST_F(MainWindowTest, CursorsEntryHeightAndMovingByTheBody) {
  const Hwnd window = LoadMainWindow();
  // Hand over the six buttons, the arrow over the about window's button.
  for (const char* name : {"exitButton", "menuButton", "searchButton", "nextPageButton",
                           "prevPageButton", "playButton"}) {
    const Rect r = GetWindowRect(MainControl(name));
    // Three pixels in from each button's top-left corner, in screen coordinates.
    screen->MoveMouse({r.left + 3, r.top + 3});
    Pump();
    EXPECT_EQ(screen->CurrentCursor(), Cursor::Hand) << name;
  }
  const Rect body = GetWindowRect(window);
  // Right of the preview picture, which ends at 543, and above the list.
  screen->MoveMouse({body.left + 560, body.top + 60});
  Pump();
  EXPECT_EQ(screen->CurrentCursor(), Cursor::Arrow) << "the window's body";

  // One pixel more than the list font's standard line.
  const Hfont listFont = Hfont(Send(MainControl("resultList"), WM_GETFONT));
  const Hdc dc = CreateCompatibleDC(0);
  SelectObject(dc, listFont);
  const int line = GetTextMetrics(dc).height;
  DeleteDC(dc);
  // With a 16-pixel font line the list expects items 17 pixels high.
  EXPECT_EQ(Send(MainControl("resultList"), LB_GETITEMHEIGHT), line + 1);

  // Dragging the body, or a label lying on it, moves the window; dragging in the list
  // does not.
  struct Drag {
    const char* what;
    Point from;  // client point
    bool moves;
  } drags[] = {
      {"the body", {560, 60}, true},
      {"the page label", {220, 100}, true},
      {"the result list", {300, 300}, false},
  };
  for (const Drag& d : drags) {
    const Rect before = GetWindowRect(window);
    // The client point is offset by the window's screen corner; the press moves by 30,20 before
    // release.
    const Point start{before.left + d.from.x, before.top + d.from.y};
    screen->PressMouse(start);
    Pump();
    screen->MoveMouse({start.x + 30, start.y + 20});
    Pump();
    screen->ReleaseMouse({start.x + 30, start.y + 20});
    Pump();
    const Rect after = GetWindowRect(window);
    const Point moved{after.left - before.left, after.top - before.top};
    // A moving drag carries the window exactly as far as the pointer went.
    EXPECT_EQ(moved, (d.moves ? Point{30, 20} : Point{0, 0})) << d.what;
  }
}

TEST(IconImageOfSize, TakesTheRichestImageOfThatSizeAndRefusesDamagedFiles) {
  // Two 16-pixel entries (8 and 32 bits) and one 32-pixel entry, with made-up image bytes.
  auto entry = [](uint8_t size, uint16_t bits, uint32_t bytes, uint32_t offset) {
    // A 16-byte icon directory entry: width, height, two zero bytes, one plane, bit count, then
    // image size and offset, both little-endian.
    std::string e = {char(size), char(size), 0, 0, 1, 0, char(bits), char(bits >> 8)};
    for (int i = 0; i < 4; ++i) e.push_back(char(bytes >> (8 * i)));
    for (int i = 0; i < 4; ++i) e.push_back(char(offset >> (8 * i)));
    return e;
  };
  // Header: reserved 0, type 1, three entries.
  std::string file = {0, 0, 1, 0, 3, 0};
  // Images start after the 6-byte header and three 16-byte entries, at 54: "aaa" at 54, "bb" at
  // 57, "cccc" at 59.
  const uint32_t data = 6 + 3 * 16;
  file += entry(16, 8, 3, data) + entry(32, 32, 2, data + 3) + entry(16, 32, 4, data + 5);
  file += "aaa";
  file += "bb";
  file += "cccc";
  const std::string got = IconImageOfSize(file, 16);
  // The result is a one-entry icon: 6-byte header, one 16-byte entry, then the 4 bytes of the
  // 32-bit 16-pixel image, chosen over the 8-bit one.
  ASSERT_EQ(got.size(), 6u + 16u + 4u);
  EXPECT_EQ(got.substr(0, 6), std::string({0, 0, 1, 0, 1, 0}));
  EXPECT_EQ(got.substr(6, 12), entry(16, 32, 4, 22).substr(0, 12));
  // The new offset is 6 + 16 = 22, right after the single entry.
  EXPECT_EQ(got.substr(18, 4), std::string({22, 0, 0, 0}));
  EXPECT_EQ(got.substr(22), "cccc");
  EXPECT_EQ(IconImageOfSize(file, 48), "") << "no such size";

  struct Damaged {
    const char* what;
    std::string bytes;
  } damaged[] = {
      {"empty", ""},
      {"not an icon", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, 'x')},
      {"directory cut short", file.substr(0, 30)},
  };
  for (const Damaged& d : damaged) EXPECT_EQ(IconImageOfSize(d.bytes, 16), "") << d.what;
  // An image whose bytes run past the end is passed over for the next best one.
  const std::string cut = IconImageOfSize(file.substr(0, file.size() - 1), 16);
  EXPECT_EQ(cut.substr(22), "aaa");
}

TEST_F(MainWindowTest, TheAboutWindowAsLaidOut) {
  const Hwnd main = LoadMainWindow();
  const Hwnd about = OpenAboutWindow();
  Pump();
  ASSERT_NE(about, 0u);
  EXPECT_EQ(GetOwner(about), main);
  EXPECT_EQ(TextOf(about), "关于Pelora视频搜索");
  // The about window is 314 x 272: (1280 - 314) / 2 = 483, (1024 - 272) / 2 = 376.
  EXPECT_EQ(GetWindowRect(about), (Rect{483, 376, 797, 648})) << "centred on 1280 x 1024";
  const uint32_t style = GetWindowStyle(about);
  EXPECT_EQ(style & WS_CAPTION, uint32_t(WS_CAPTION)) << "a title bar";
  EXPECT_TRUE(style & WS_SYSMENU) << "a close box";
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME) << "not resizable";

  // Kept in a variable so the c_str() stored in `all` stays valid while the table is checked.
  const std::string aboutText = AboutText();
  const std::vector<Expected> all = {
      {"aboutTextLabel", "", {16, 56, 272, 174}, "Static", true, aboutText.c_str(), {12, 400}},
      {"aboutTitleLabel",
       "",
       {16, 25, 296, 57},
       "Static",
       true,
       "Pelora视频快速搜索组件 beta0.1",
       {16, 700}},
      {"aboutCloseButton", "", {184, 198, 288, 222}, "Button", true, "&A.我知道啦", {}},
      {"aboutLogoPicture", "", {223, 135, 271, 185}, "Static", true, "", {}},
  };
  ExpectControls(AboutWindowLayout(), about, all);
  EXPECT_EQ(GetChildren(about),
            Controls(AboutWindowLayout(), {"aboutTextLabel", "aboutTitleLabel", "aboutCloseButton",
                                           "aboutLogoPicture"}));
  EXPECT_EQ(GetWindowStyle(AboutControl("aboutCloseButton")) & BS_TYPEMASK,
            uint32_t(BS_DEFPUSHBUTTON));
  EXPECT_TRUE(GetWindowStyle(AboutControl("aboutCloseButton")) & WS_TABSTOP);
  // The close button takes the focus when the window opens.
  EXPECT_EQ(GetFocus(), AboutControl("aboutCloseButton"));

  // The dialog colour around the logo, the logo's blue within it.
  const Color face = GetSysColor(COLOR_BTNFACE);
  // x 5 lies left of every control, whose left edges start at 16.
  EXPECT_EQ(PixelOf(about, {5, 250}), face);
  // The logo control is 48 x 50 from 223,135, so row 183 is inside the control but below a
  // 48-pixel image ending at row 182.
  EXPECT_EQ(PixelOf(about, {270, 183}), face) << "below the 48-pixel logo";
  screen->SavePng(SurfaceOf(about), ::testing::TempDir() + "/about_window_headless.png");
  // The logo's blue, also where the transparent text label lies over it.
  for (Point at : {Point{223 + 6, 135 + 42}, Point{223 + 8, 135 + 36}}) {
    const Color logo = PixelOf(about, at);
    EXPECT_GT(BlueOf(logo), 150) << at.x << ", " << at.y;
    EXPECT_LT(RedOf(logo), 120) << at.x << ", " << at.y;
  }
}

TEST(AboutText, FourLinesWithTheHandleAndTheSiteDomain) {
  // Only homeSiteBase matters to the text; the others are set to dummy values.
  UseAddresses({.searchBase = "http://127.0.0.1:1",
                .homeSiteBase = "http://www.pelora.cn",
                .parseServiceBase = "",
                .site56Domain = "",
                .youkuDomain = ""});
  const std::string text = AboutText();
  // Restored right after reading, so the built-in addresses are back for later tests.
  UseAddresses(BuiltInAddresses());
  // The last line is homeSiteBase's host without its scheme.
  EXPECT_EQ(text,
            "该版本为测试版,本程序提供模糊全网视频搜索服务,能够搜索千万个视频，但是数据不来自"
            "Pelora。Pelora没有侵犯版权的问题，视频内容经过第三方严格审核过滤有问题请到乱弹反馈"
            "\r\n\r\n微博联系:@Pelora视频\r\n唯一官网:www.pelora.cn");
}

}  // namespace
}  // namespace app
