/*
 * Describes the program's two windows as static layout tables for the form layer to build, and
 * makes the pieces those tables need. One piece is a 16-pixel icon cut out of the program's icon
 * file. The other is the about text, which ends with the contact handle and the home site's
 * domain. Each table is built on the first call and the same object is returned after that.
 * MainControl, AboutControl and OpenAboutWindow pass those same objects to the form layer to find
 * controls and windows by name.
 */
#include "app/main_window.h"

#include <cstdint>

#include "app/assets/assets.h"
#include "app/service_addresses.h"
#include "platform/types.h"

namespace app {
namespace {

using platform::Align;
using platform::Border;
using platform::ControlKind;
using platform::ControlRow;
using platform::Cursor;
using platform::FormFrame;
using platform::FormLayout;
using platform::Rgb;
using platform::TextLayout;

// Font face of every text control in both windows.
constexpr std::string_view kYaHei = "微软雅黑";
// Background of the main window, also used for the result list so the list blends into the body.
constexpr platform::Color kWindowBody = Rgb(0, 46, 62);
constexpr platform::Color kWhite = Rgb(255, 255, 255);
constexpr platform::Color kBlack = Rgb(0, 0, 0);
// Text colour of the page label and of the result list entries.
constexpr platform::Color kLightGrey = Rgb(192, 192, 192);

// Appended to the about text after the contact label.
constexpr std::string_view kMicroblogHandle = "@Pelora视频";

// Little-endian 16-bit value at byte offset at; the caller must make sure at + 1 lies inside
// bytes, as IconImageOfSize does by checking sizes before each read.
uint16_t Word(std::string_view bytes, size_t at) {
  return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
}

// Little-endian 32-bit value from two 16-bit reads: the bytes 0x16, 0, 0, 0 give 22.
uint32_t DoubleWord(std::string_view bytes, size_t at) {
  return uint32_t(Word(bytes, at)) | uint32_t(Word(bytes, at + 2)) << 16;
}

// Appends the lowest bytes of value, least significant first: value 22 with 4 bytes adds 0x16, 0,
// 0, 0.
void PutWord(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(char(uint8_t(value >> (8 * i))));
}

// The domain of a site address: the scheme and any path taken away.
std::string_view DomainOf(std::string_view address) {
  if (const size_t scheme = address.find("://"); scheme != std::string_view::npos) {
    address.remove_prefix(scheme + 3);
  }
  // Without a slash find gives npos and substr keeps the whole rest, so "host" stays "host".
  return address.substr(0, address.find('/'));
}

}  // namespace

std::string IconImageOfSize(std::string_view file, int size) {
  constexpr size_t kHeader = 6, kEntry = 16;
  // An icon file starts with a six-byte header: a reserved zero word, type 1 and the image count.
  // Any other start is refused with an empty string.
  if (file.size() < kHeader || Word(file, 0) != 0 || Word(file, 2) != 1) return {};
  const size_t count = Word(file, 4);
  // All 16-byte directory entries must lie inside the file before any of them is read.
  if (file.size() < kHeader + count * kEntry) return {};
  // count marks "nothing chosen yet", since no real index reaches it.
  size_t best = count;
  uint16_t bestBits = 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t entry = kHeader + i * kEntry;
    // In the directory a width or height byte of 0 stands for 256 pixels.
    const int width = uint8_t(file[entry]) == 0 ? 256 : uint8_t(file[entry]);
    const int height = uint8_t(file[entry + 1]) == 0 ? 256 : uint8_t(file[entry + 1]);
    const uint32_t bytes = DoubleWord(file, entry + 8), offset = DoubleWord(file, entry + 12);
    // Skips an entry of another size, or one whose data would run past the end. Checking offset
    // first and then comparing bytes with size minus offset avoids overflowing offset plus bytes.
    if (width != size || height != size || offset > file.size() || bytes > file.size() - offset) {
      continue;
    }
    // Bits per pixel sits at entry offset 6. The first fitting entry is taken and replaced only by
    // one with strictly more bits, so of two 16-pixel images with 8 and 32 bits the 32-bit one
    // wins.
    const uint16_t bits = Word(file, entry + 6);
    if (best == count || bits > bestBits) {
      best = i;
      bestBits = bits;
    }
  }
  if (best == count) return {};
  // The chosen entry is read again; its size and data range were already checked in the loop.
  const size_t entry = kHeader + best * kEntry;
  const uint32_t bytes = DoubleWord(file, entry + 8), offset = DoubleWord(file, entry + 12);
  std::string out;
  // New header: reserved 0, type 1, one image.
  PutWord(out, 0, 2);
  PutWord(out, 1, 2);
  PutWord(out, 1, 2);
  out.append(file.substr(entry, 12));           // the entry up to its offset
  PutWord(out, uint32_t(kHeader + kEntry), 4);  // the image follows the one entry
  // The image data follow directly, so the result is 6 + 16 + bytes long.
  out.append(file.substr(offset, bytes));
  return out;
}

// The fixed description, then a blank line and two labelled lines joined by CR LF. The domain
// comes from HomeSiteBase through DomainOf, so the site shown follows the configured base.
std::string AboutText() {
  std::string text =
      "该版本为测试版,本程序提供模糊全网视频搜索服务,能够搜索千万个视频，但是数据不来自Pelora"
      "。Pelora没有侵犯版权的问题，视频内容经过第三方严格审核过滤有问题请到乱弹反馈";
  text += "\r\n\r\n微博联系:";
  text += kMicroblogHandle;
  text += "\r\n唯一官网:";
  text += DomainOf(HomeSiteBase());
  return text;
}

// Rows in stacking order, the first on top; a parent comes after its children.
const FormLayout& MainWindowLayout() {
  // Static so the copy is cut once, on the first call, together with the rows that use it.
  static const std::string appIcon = IconImageOfSize(ProgramIcon(), 16);
  // clang-format off
  static const ControlRow rows[] = {
      {.kind = ControlKind::Label, .name = "loadingLabel", .left = 8, .top = 136, .width = 184,
       .height = 24, .visible = false, .text = "稍等,数据正在读取....", .textColor = kBlack,
       .background = kWhite, .font = {kYaHei, 12, 700}, .align = Align::Center,
       .layout = TextLayout::SingleLine},
      {.kind = ControlKind::Label, .name = "pageLabel", .left = 208, .top = 96, .width = 104,
       .height = 24, .text = "当前页面：", .textColor = kLightGrey, .font = {kYaHei, 12, 400},
       .layout = TextLayout::SingleLine, .transparent = true},
      {.kind = ControlKind::Button, .name = "exitButton", .left = 139, .top = 94, .width = 60,
       .height = 28, .tabStop = true, .text = "退出", .cursor = Cursor::Hand,
       .onClicked = "ExitProgram"},
      {.kind = ControlKind::Button, .name = "menuButton", .left = 341, .top = 40, .width = 28,
       .height = 33, .text = "菜单", .cursor = Cursor::Hand, .onClicked = "ShowSystemMenu"},
      {.kind = ControlKind::Picture, .name = "appIconPicture", .left = 8, .top = 11,
       .width = 16, .height = 16, .background = Rgb(37, 64, 97), .picture = appIcon},
      {.kind = ControlKind::Label, .name = "appTitleLabel", .left = 30, .top = 7, .width = 146,
       .height = 24, .text = "Pelora视频快搜 β0.1", .textColor = Rgb(236, 236, 236),
       .font = {kYaHei, 12, 700}, .layout = TextLayout::SingleLine, .transparent = true},
      {.kind = ControlKind::Button, .name = "searchButton", .left = 255, .top = 40, .width = 43,
       .height = 32, .tabStop = true, .text = "按钮", .cursor = Cursor::Hand,
       .onClicked = "StartSearch"},
      {.kind = ControlKind::Button, .name = "nextPageButton", .left = 73, .top = 94,
       .width = 60, .height = 28, .tabStop = true, .text = "下一页", .cursor = Cursor::Hand,
       .onClicked = "NextPage"},
      {.kind = ControlKind::Button, .name = "prevPageButton", .left = 7, .top = 94, .width = 60,
       .height = 28, .tabStop = true, .text = "上一页", .cursor = Cursor::Hand,
       .onClicked = "PreviousPage"},
      {.kind = ControlKind::Button, .name = "playButton", .left = 301, .top = 40, .width = 28,
       .height = 33, .text = "播放", .cursor = Cursor::Hand, .onClicked = "PlayCurrent"},
      // Enter searches, as every search box does.
      {.kind = ControlKind::Edit, .name = "keywordEdit", .left = 8, .top = 39, .width = 239,
       .height = 33, .tabStop = true, .textColor = Rgb(30, 30, 30), .background = kWhite,
       .font = {kYaHei, 16, 400}, .enterPresses = "searchButton"},
      {.kind = ControlKind::Picture, .name = "accentStripPicture", .left = -4, .top = 0,
       .width = 588, .height = 4, .background = Rgb(51, 181, 229)},
      {.kind = ControlKind::Label, .name = "previewTitleLabel", .parent = "previewCaptionPanel",
       .left = 4, .top = 5, .width = 140, .height = 50, .text = "视频预览", .textColor = kWhite,
       .font = {kYaHei, 12, 700}, .layout = TextLayout::Wrap, .transparent = true},
      {.kind = ControlKind::Picture, .name = "previewCaptionPanel", .parent = "previewPicture",
       .left = 0, .top = 44, .width = 148, .height = 60, .background = kBlack},
      {.kind = ControlKind::Picture, .name = "previewPicture", .left = 396, .top = 8,
       .width = 147, .height = 104, .background = kWhite, .picture = ColourBarsPicture(),
       .stretch = true},
      {.kind = ControlKind::ListBox, .name = "resultList", .left = 6, .top = 136, .width = 564,
       .height = 393, .tabStop = true, .textColor = kLightGrey, .background = kWindowBody,
       .font = {kYaHei, 14, 400}, .verticalScrollBar = true,
       .onSelectionChanged = "SelectResult", .onRightButtonDown = "ShowOperationMenu"},
      {.kind = ControlKind::Edit, .name = "resultsBuffer", .left = 288, .top = 75, .width = 88,
       .height = 56, .visible = false, .tabStop = true, .textColor = kBlack,
       .background = kWhite, .multiLine = true, .verticalScrollBar = true,
       .border = Border::Sunken, .onTextChanged = "ListResults"},
  };
  // clang-format on
  static const FormLayout layout{
      .text = "zeziziv",
      .width = 575,
      .height = 550,
      .centred = true,
      .frame = FormFrame::None,
      .minimizeBox = true,
      .background = kWindowBody,
      .icon = ProgramIcon(),
      .moveByBody = true,
      .escCloses = true,
      .enterMovesFocus = false,
      // A keyword typed straight after start goes into the box.
      .initialFocus = "keywordEdit",
      .onCreated = "MainWindowCreated",
      .controls = rows,
  };
  // Every call returns this one static object; the rows, the icon copy and the layout are built
  // only on the first call.
  return layout;
}

// Same pattern as MainWindowLayout: the about text, the rows and the layout are built once and the
// same object is returned on every call.
const FormLayout& AboutWindowLayout() {
  // Built once and kept for the life of the process, like the rows that show it.
  static const std::string aboutText = AboutText();
  // clang-format off
  static const ControlRow rows[] = {
      {.kind = ControlKind::Label, .name = "aboutTextLabel", .left = 16, .top = 56,
       .width = 256, .height = 118, .text = aboutText, .textColor = kBlack,
       .font = {kYaHei, 12, 400}, .layout = TextLayout::Wrap, .transparent = true},
      {.kind = ControlKind::Label, .name = "aboutTitleLabel", .left = 16, .top = 25,
       .width = 280, .height = 32, .text = "Pelora视频快速搜索组件 beta0.1",
       .textColor = kBlack, .font = {kYaHei, 16, 700}, .layout = TextLayout::SingleLine,
       .transparent = true},
      {.kind = ControlKind::Button, .name = "aboutCloseButton", .left = 184, .top = 198,
       .width = 104, .height = 24, .tabStop = true, .text = "&A.我知道啦",
       .onClicked = "CloseAbout"},
      // No background colour of its own: the window's dialog colour shows around the logo.
      {.kind = ControlKind::Picture, .name = "aboutLogoPicture", .left = 223, .top = 135,
       .width = 48, .height = 50, .picture = AboutLogoImage()},
  };
  // clang-format on
  static const FormLayout layout{
      .text = "关于Pelora视频搜索",
      .width = 314,
      .height = 272,
      .centred = true,
      .frame = FormFrame::Dialog,
      .minimizeBox = true,
      .icon = ProgramIcon(),
      .escCloses = true,
      .defaultButton = "aboutCloseButton",
      .controls = rows,
  };
  return layout;
}

// Looks the name up in the main window's layout through the form layer; no window is created here.
platform::Hwnd MainControl(std::string_view name) {
  return platform::FindControl(MainWindowLayout(), name);
}

// Like MainControl, but looks the name up in the about window's layout.
platform::Hwnd AboutControl(std::string_view name) {
  return platform::FindControl(AboutWindowLayout(), name);
}

platform::Hwnd OpenAboutWindow() {
  // Loaded with the main window as its owner, so closing the main window also ends the about
  // window and lets the message loop finish.
  return platform::LoadForm(AboutWindowLayout(), platform::FormWindow(MainWindowLayout()));
}

}  // namespace app
