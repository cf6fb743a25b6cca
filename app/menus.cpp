/*
 * Defines the system and operation menus as fixed tables of captions and commands, and pops either
 * one up near the pointer. The popup returns the chosen command number, which leads back into the
 * same table to run the command.
 */
#include "app/menus.h"

#include <vector>

#include "app/main_window.h"
#include "app/video_actions.h"
#include "core/encoding.h"
#include "platform/controls/popup_menu.h"
#include "platform/form.h"
#include "platform/window.h"

namespace app {
namespace {

// A "-" entry with a null command becomes a separator; the other captions keep their padding
// spaces.
constexpr MenuEntry kSystemEntries[] = {
    {"  帮助与反馈", OpenHelpPage},
    {"  下载Pelora获取更新", OpenUpdatePage},
    {"-", nullptr},
    {"  关于  ", ShowAbout},
    {"  退出", ExitProgram},
};

constexpr MenuEntry kOperationEntries[] = {
    {"  直接进入网页观看", OpenVideoPage},
    {"-", nullptr},
    {"  解析播放该视频", ResolveAndPlay},
    {"  下载该视频", DownloadVideo},
};

// Pixels the menu is shifted right of and below the pointer.
constexpr int kPointerOffset = 3;

}  // namespace

const Menu& SystemMenu() {
  static constexpr Menu menu{"系统", kSystemEntries};
  return menu;
}

const Menu& OperationMenu() {
  static constexpr Menu menu{"操作", kOperationEntries};
  return menu;
}

void PopUpAtPointer(const Menu& menu) {
  // An entry's command is its position plus one, since 0 means "closed without a choice".
  std::vector<platform::MenuItem> items;
  for (size_t i = 0; i < menu.entries.size(); ++i) {
    const MenuEntry& entry = menu.entries[i];
    items.push_back(entry.command == nullptr
                        ? platform::MenuItem::Separator()
                        : platform::MenuItem::Command(i + 1, core::Utf8ToGbk(entry.caption)));
  }
  const platform::Point pointer = platform::GetCursorPos();
  const uintptr_t chosen =
      platform::TrackPopupMenu(items, {pointer.x + kPointerOffset, pointer.y + kPointerOffset},
                               platform::FormWindow(MainWindowLayout()));
  // 0 means the menu was closed without a choice, and a number beyond the table is ignored.
  // Choosing the fourth system entry returns 4 and runs entries[3], ShowAbout.
  if (chosen == 0 || chosen > menu.entries.size()) return;
  if (void (*command)() = menu.entries[chosen - 1].command) command();
}

}  // namespace app
