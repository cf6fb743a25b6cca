// A sample form with every kind of control, on the real screen: what the end-to-end test
// drives with xdotool. It reports what happens on its standard output, one line per event,
// in UTF-8 ("ready", "keyword=...", "search=...", "selected=...", "menu=...", ...).

#include <cstdio>
#include <string>
#include <vector>

#include "core/encoding.h"
#include "platform/controls/list_box.h"
#include "platform/controls/message_box.h"
#include "platform/controls/popup_menu.h"
#include "platform/controls/tooltip.h"
#include "platform/form.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/run_context.h"
#include "platform/window.h"

namespace {

using namespace platform;

// Flushed per line because stdout is fully buffered when it is a pipe, and the reading test must
// see each event as it happens.
void Report(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// The controls hold GBK text, and the reports are UTF-8, so every reported control text passes
// through here.
std::string Utf8(const std::string& gbk) { return core::GbkToUtf8Lossy(gbk); }

// Seven vertical bars, white to blue, as a 24-bit bottom-up BMP: the picture the preview
// stretches over its whole area.
std::string ColourBars(int width, int height) {
  const uint32_t bars[] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xFF0000, 0x0000FF};
  // Rows are padded to a multiple of four bytes: a width of 140 gives 420 bytes, a width of 141
  // gives 423 + 3 = 426 & ~3 = 424.
  const int rowBytes = (width * 3 + 3) & ~3;
  // For 140 x 100 this is 42000 pixel bytes and a 42054-byte file: the 14-byte file header plus
  // the 40-byte info header come first.
  const uint32_t pixelBytes = uint32_t(rowBytes * height), fileBytes = 54 + pixelBytes;
  std::string bmp(fileBytes, '\0');
  auto put32 = [&](size_t at, uint32_t v) {
    // Writes v little-endian, lowest byte first, as BMP headers require.
    for (int i = 0; i < 4; ++i) bmp[at + i] = char(v >> (8 * i));
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(2, fileBytes);
  put32(10, 54);
  put32(14, 40);
  put32(18, uint32_t(width));
  put32(22, uint32_t(height));
  // One plane and 24 bits per pixel; every other header field stays zero, meaning no compression.
  // The positive height makes the rows bottom-up, which does not matter here because the bars are
  // vertical.
  bmp[26] = 1;
  bmp[28] = 24;
  put32(34, pixelBytes);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Picks one of seven bars by column: with width 140, x = 0 gives bar 0, x = 20 gives bar 1
      // and x = 139 gives 973 / 140 = 6.
      const uint32_t rgb = bars[x * 7 / width];
      const size_t at = 54 + size_t(y) * size_t(rowBytes) + size_t(x) * 3;
      // BMP pixels are stored blue, green, red.
      bmp[at] = char(rgb & 0xFF);
      bmp[at + 1] = char((rgb >> 8) & 0xFF);
      bmp[at + 2] = char(rgb >> 16);
    }
  }
  return bmp;
}

// Defined before kRows, which reads it, so in-order initialization within this file builds the
// picture first.
const std::string kBars = ColourBars(140, 100);

constexpr Color kBody = Rgb(0, 46, 62);

// clang-format off
const ControlRow kRows[] = {
    {.kind = ControlKind::Label, .name = "title", .left = 10, .top = 8, .width = 300,
     .height = 26, .text = "表单示例 Sample form", .textColor = Rgb(236, 236, 236),
     .font = {"微软雅黑", 16, 700}, .layout = TextLayout::SingleLine, .transparent = true},
    {.kind = ControlKind::Edit, .name = "keyword", .left = 10, .top = 40, .width = 240,
     .height = 30, .tabStop = true, .textColor = Rgb(30, 30, 30), .background = Rgb(255, 255, 255),
     .font = {"微软雅黑", 16, 400}, .onTextChanged = "KeywordChanged"},
    {.kind = ControlKind::Button, .name = "search", .left = 260, .top = 40, .width = 80,
     .height = 30, .tabStop = true, .text = "搜索", .cursor = Cursor::Hand,
     .onClicked = "Search"},
    {.kind = ControlKind::Button, .name = "about", .left = 350, .top = 40, .width = 120,
     .height = 30, .tabStop = true, .text = "&A.关于", .onClicked = "About"},
    {.kind = ControlKind::Label, .name = "notice", .left = 10, .top = 290, .width = 330,
     .height = 24, .text = "稍等,数据正在读取....", .textColor = Rgb(0, 0, 0),
     .background = Rgb(255, 255, 255), .font = {"微软雅黑", 12, 700}, .align = Align::Center,
     .layout = TextLayout::SingleLine},
    {.kind = ControlKind::Label, .name = "previewTitle", .parent = "panel", .left = 4,
     .top = 5, .width = 130, .height = 24, .text = "视频预览", .textColor = Rgb(255, 255, 255),
     .font = {"微软雅黑", 12, 700}, .transparent = true},
    {.kind = ControlKind::Picture, .name = "panel", .parent = "preview", .left = 0, .top = 66,
     .width = 140, .height = 34, .background = Rgb(0, 0, 0)},
    {.kind = ControlKind::Picture, .name = "preview", .left = 350, .top = 80, .width = 140,
     .height = 100, .background = Rgb(255, 255, 255), .picture = kBars, .stretch = true},
    {.kind = ControlKind::ListBox, .name = "results", .left = 10, .top = 80, .width = 330,
     .height = 200, .tabStop = true, .textColor = Rgb(192, 192, 192), .background = Rgb(20, 60, 80),
     .font = {"微软雅黑", 14, 400}, .verticalScrollBar = true,
     .onSelectionChanged = "Selected", .onRightButtonDown = "ListMenu"},
    {.kind = ControlKind::Edit, .name = "buffer", .left = 350, .top = 190, .width = 140,
     .height = 124, .tabStop = true, .text = "多行文本\r\nline two\r\nline three",
     .textColor = Rgb(0, 0, 0), .background = Rgb(255, 255, 255), .multiLine = true,
     .verticalScrollBar = true, .border = Border::Sunken},
};
// clang-format on

FormLayout SampleForm() {
  // clang-format off
  FormLayout form{.text = "示例窗口", .width = 500, .height = 330, .background = kBody,
                  .moveByBody = true, .defaultButton = "search", .initialFocus = "keyword",
                  .onCreated = "Created"};
  // clang-format on
  form.controls = kRows;
  return form;
}
// The handlers look controls up through this same object, and it is also the one passed to
// LoadForm.
const FormLayout kSample = SampleForm();

Hwnd Control(std::string_view name) { return FindControl(kSample, name); }

void Created() {
  // The UTF-8 literals are converted to GBK before they are added, since the list is read back as
  // GBK in Selected.
  for (const char* entry : {"第一项 first", "第二项 second", "第三项 third"}) {
    // The converted temporary lives until the end of the full expression, so its pointer stays
    // valid for the whole Send.
    Send(Control("results"), LB_ADDSTRING, 0, LParam(core::Utf8ToGbk(entry).c_str()));
  }
  // Static, so the tooltip window is created only on the first call.
  static Hwnd tooltip = CreateWindow(WS_EX_TOPMOST, kTooltipClass, "", WS_POPUP, 0, 0, 0, 0, 0);
  std::string tip = core::Utf8ToGbk("开始搜索");
  ToolInfo tool;
  tool.size = kToolInfoSize;
  tool.flags = TTF_SUBCLASS;
  tool.window = Control("search");
  // The tool rectangle is the button's whole client area, so the tip applies anywhere over the
  // button.
  tool.rect = GetClientRect(tool.window);
  // Points into tip, which stays alive until after the TTM_ADDTOOLA send below.
  tool.text = tip.data();
  Send(tooltip, TTM_ADDTOOLA, 0, LParam(&tool));
}

void KeywordChanged() { Report("keyword=" + Utf8(GetWindowText(Control("keyword")))); }

void Search() {
  const std::string keyword = GetWindowText(Control("keyword"));
  // The keyword goes into the list unconverted, already in GBK; an empty keyword still adds an
  // empty entry.
  Send(Control("results"), LB_ADDSTRING, 0, LParam(keyword.c_str()));
  Report("search=" + Utf8(keyword));
}

void About() {
  Report("about");
  ShowMessageBox(core::Utf8ToGbk("这是一个示例表单。"), core::Utf8ToGbk("信息："));
  // Printed only once ShowMessageBox has returned, so the driving test can tell when the box was
  // closed.
  Report("about closed");
}

void Selected() {
  const int index = int(Send(Control("results"), LB_GETCURSEL));
  Report("selected=" + std::to_string(index) + " " + Utf8(ListBoxText(Control("results"), index)));
}

void ListMenu() {
  // The menu opens 3 pixels right of and below the pointer: a pointer at (200, 150) gives (203,
  // 153).
  const Point pointer = GetCursorPos();
  const std::vector<MenuItem> items = {MenuItem::Command(1, core::Utf8ToGbk("打开")),
                                       MenuItem::Separator(),
                                       MenuItem::Command(2, core::Utf8ToGbk("删除"))};
  const uintptr_t chosen =
      TrackPopupMenu(items, {pointer.x + 3, pointer.y + 3}, FormWindow(kSample));
  // Reports the command id that TrackPopupMenu returns, 1 or 2 for the two commands.
  Report("menu=" + std::to_string(chosen));
}

}  // namespace

int main() {
  std::string error;
  // Exit code 2 means the forms could not start; the reason goes to stderr so that stdout carries
  // only event lines.
  if (!StartForms(DisplayChoice::Screen, &error)) {
    std::fprintf(stderr, "sample_form: %s\n", error.c_str());
    return 2;
  }
  // The layout names its handlers by these strings ("Created", "Search", ...), so they are
  // registered before LoadForm.
  RegisterHandler("Created", Created);
  RegisterHandler("KeywordChanged", KeywordChanged);
  RegisterHandler("Search", Search);
  RegisterHandler("About", About);
  RegisterHandler("Selected", Selected);
  RegisterHandler("ListMenu", ListMenu);
  const Hwnd window = LoadForm(kSample);
  // Exit code 3 tells a form that did not load apart from a failed start.
  if (window == 0) ExitWithCode(3);
  // Lets pending work settle before the position is read, so "ready" reports where the window
  // actually is.
  RunUntilIdle();
  const Rect at = GetWindowRect(window);
  // The window's top-left corner on the screen, from which the driver can turn form coordinates
  // into screen coordinates for xdotool.
  Report("ready " + std::to_string(at.left) + " " + std::to_string(at.top));
  // The loop's result becomes the process exit code once "closed" has been reported.
  const int code = RunFormLoop();
  Report("closed");
  ExitWithCode(code);
}
