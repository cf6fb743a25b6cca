/*
 * Implements the tooltip window: a list of tools and a state machine (Phase) that decides when the
 * tip shows. A tool added with TTF_SUBCLASS gets ToolWatchProc put in front of its window
 * procedure. That watcher sends the tip private messages for mouse moves, leaves, presses and the
 * window's destruction, with the tool window in wParam. The tip's procedure turns them into Enter,
 * Leave and Suppress, runs the show and pop timers, and sizes and places itself around the hot
 * tool's text in ShowTip. All state is in TooltipState and is changed only from within
 * TooltipMessage.
 */
#include "platform/controls/tooltip.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/controls/control_state.h"
#include "platform/controls/control_support.h"
#include "platform/gdi.h"
#include "platform/platform.h"
#include "platform/window.h"

namespace platform {

using namespace controls;

namespace {

// Properties a watched tool window carries.
constexpr std::string_view kWatcherKey = "Tooltip_Window";
// Holds the procedure ToolWatchProc replaced; its presence marks a window as already watched, so a
// second add does not chain the watcher in front of itself.
constexpr std::string_view kSavedProcKey = "Tooltip_SavedProc";

// Timer ids on the tip: the show timer runs while Waiting, the pop timer while Shown.
constexpr uintptr_t kShowTimer = 1;
constexpr uintptr_t kPopTimer = 2;
// Text inset inside the one-pixel border; ShowTip adds border and padding on both sides, e.g. a
// 50x13 text gives a 60x19 tip.
constexpr int kPaddingX = 4, kPaddingY = 2;
constexpr int kBelowPointer = 20;  // a tip below the pointer clears the arrow cursor

// What a watched tool window tells its tip (wParam: the tool window). The tip reads them in
// its own procedure, where its state is.
enum : Message {
  kToolGone = WM_USER + 0x70,       // the tool window is going away
  kToolMouseMove = WM_USER + 0x71,  // lParam: the pointer, in the tool's client coordinates
  kToolMouseLeft = WM_USER + 0x72,
  kToolPressed = WM_USER + 0x73,  // a button pressed or the wheel turned over the tool
};

// A tool is keyed by window and id together; an empty rect stands for the window's whole client
// area.
struct Tool {
  Hwnd window = 0;
  uintptr_t id = 0;
  uint32_t flags = 0;
  Rect rect;
  std::string text;
};

// The tip follows the pointer through these states:
//
// | state     | pointer enters a tool   | pointer leaves it | button/wheel | show timer   | pop timer |
// |-----------|-------------------------|-------------------|--------------|--------------|-----------|
// | Idle      | Waiting (show timer on) | -                 | -            | -            | -         |
// | Waiting   | another tool: Waiting   | Idle              | Suppressed   | Shown        | -         |
// | Shown     | another tool: Waiting   | Idle (hidden)     | Suppressed   | -            | Suppressed|
// | Suppressed| another tool: Waiting   | Idle              | -            | -            | -         |
enum class Phase { Idle, Waiting, Shown, Suppressed };

struct TooltipState {
  std::vector<Tool> tools;
  // Below 0 the tip stays on one line (see TextFormat).
  int maxWidth = -1;
  Phase phase = Phase::Idle;
  Hwnd hotWindow = 0;  // the tool under the pointer, when not Idle
  // Read only while the phase is not Idle; Leave clears hotWindow but leaves this.
  uintptr_t hotId = 0;
};

// Linear search on the window/id pair, so AddTool with an existing pair updates that entry in
// place.
Tool* FindTool(TooltipState* state, Hwnd window, uintptr_t id) {
  for (Tool& tool : state->tools) {
    if (tool.window == window && tool.id == id) return &tool;
  }
  return nullptr;
}

Tool* HotTool(TooltipState* state) {
  // Idle has no hot tool whatever the hot fields still hold; a deleted tool also gives null.
  return state->phase == Phase::Idle ? nullptr : FindTool(state, state->hotWindow, state->hotId);
}

// A tool-info record of a known form, or null.
const ToolInfo* ToolRecord(LParam lParam) {
  const auto* info = reinterpret_cast<const ToolInfo*>(lParam);
  // Only records whose size is one of the two known here are read; for any other, each handler
  // answers 0.
  if (!info || (info->size != kToolInfoSize && info->size != sizeof(ToolInfo))) return nullptr;
  return info;
}

uint32_t TextFormat(const TooltipState* state) {
  return DT_LEFT | DT_NOPREFIX | (state->maxWidth >= 0 ? DT_WORDBREAK : DT_SINGLELINE);
}

void Hide(Hwnd tip) {
  KillTimer(tip, kPopTimer);
  if (IsWindowVisible(tip)) ShowWindow(tip, Show::Hide);
}

void ShowTip(Hwnd tip, TooltipState* state, const Tool& tool) {
  if (tool.text.empty()) {
    Hide(tip);
    return;
  }
  MeasureDc measure(0);
  // With a max width the text wraps within it (at least one pixel); without one a wide bound lets
  // it stay on one line.
  Rect text{0, 0, state->maxWidth >= 0 ? std::max(1, state->maxWidth) : 0x7FFF, 0};
  DrawText(measure.dc(), tool.text, &text, TextFormat(state) | DT_CALCRECT);
  int width = text.Width() + 2 * (kPaddingX + 1);
  int height = text.Height() + 2 * (kPaddingY + 1);
  Size screen = GetScreenSize();
  Point pointer = GetCursorPos();
  // By default the tip sits kBelowPointer pixels under the pointer; TTF_CENTERTIP centres it 2
  // pixels under the tool window instead.
  Point at{pointer.x, pointer.y + kBelowPointer};
  if (tool.flags & TTF_CENTERTIP) {
    Rect area = GetWindowRect(tool.window);
    at = {area.left + (area.Width() - width) / 2, area.bottom + 2};
  }
  // Flipped above the pointer when it would run off the bottom, then clamped inside the screen; a
  // tip larger than the screen is pinned at 0.
  if (at.y + height > screen.height) at.y = pointer.y - height - 2;
  at.x = std::clamp(at.x, 0, std::max(0, screen.width - width));
  at.y = std::clamp(at.y, 0, std::max(0, screen.height - height));
  // The text is set before the forced repaint so OnPaint draws the new text; the window is shown
  // without activating it.
  SetWindowText(tip, tool.text);
  SetWindowPos(tip, HWND_TOPMOST, at.x, at.y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  InvalidateRect(tip, nullptr, Erase::No);
  // Each show restarts the pop timer, which later suppresses the tip.
  SetTimer(tip, kPopTimer, kAutoPopMs);
}

// Returns to Idle from any phase, with both timers stopped (Hide stops the pop timer).
void Leave(Hwnd tip, TooltipState* state) {
  KillTimer(tip, kShowTimer);
  Hide(tip);
  state->phase = Phase::Idle;
  state->hotWindow = 0;
}

void Enter(Hwnd tip, TooltipState* state, const Tool& tool) {
  Hide(tip);
  state->phase = Phase::Waiting;
  state->hotWindow = tool.window;
  state->hotId = tool.id;
  // Restarts the show delay for the new tool; TrackMouseEvent asks for the WM_MOUSELEAVE that the
  // watcher forwards as kToolMouseLeft.
  SetTimer(tip, kShowTimer, kInitialDelayMs);
  TrackMouseEvent(tool.window, TME_LEAVE);
}

void Suppress(Hwnd tip, TooltipState* state) {
  // Idle stays Idle; otherwise the tip stays hidden, because OnToolMouseMove enters again only for
  // a different tool.
  if (state->phase == Phase::Idle) return;
  KillTimer(tip, kShowTimer);
  Hide(tip);
  state->phase = Phase::Suppressed;
}

Tool* ToolAt(TooltipState* state, Hwnd window, Point client) {
  for (Tool& tool : state->tools) {
    // Only TTF_SUBCLASS tools of this window are hit-tested, in the order added, so where rects
    // overlap the earlier tool wins.
    if (tool.window != window || !(tool.flags & TTF_SUBCLASS)) continue;
    Rect area = tool.rect.Empty() ? GetClientRect(window) : tool.rect;
    if (area.Contains(client)) return &tool;
  }
  return nullptr;
}

void OnToolMouseMove(Hwnd tip, TooltipState* state, Hwnd window, Point at) {
  Tool* tool = ToolAt(state, window, at);
  if (!tool) {
    // Moving off every tool ends the tip only when this window is the hot one.
    if (state->hotWindow == window) Leave(tip, state);
  } else if (state->phase == Phase::Idle || tool->window != state->hotWindow ||
             tool->id != state->hotId) {
    // Motion within the same tool does nothing, so it never restarts the show delay.
    Enter(tip, state, *tool);
  }
}

void OnToolMouseLeft(Hwnd tip, TooltipState* state, Hwnd window) {
  // An event from a window other than the hot one changes nothing.
  if (state->hotWindow == window) Leave(tip, state);
}

void OnToolPressed(Hwnd tip, TooltipState* state, Hwnd window) {
  if (state->hotWindow == window) Suppress(tip, state);
}

// What a tool window's message tells its tip; WM_NULL for nothing.
Message TipMessageFor(Message toolMessage) {
  switch (toolMessage) {
    case WM_MOUSEMOVE: return kToolMouseMove;
    case WM_MOUSELEAVE: return kToolMouseLeft;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    // Releases and other messages map to WM_NULL and leave the tip as it is.
    case WM_MOUSEWHEEL: return kToolPressed;
    // The tool window's last message, so the tip drops every tool of that window.
    case WM_NCDESTROY: return kToolGone;
    default: return WM_NULL;
  }
}

// Put in front of a TTF_SUBCLASS tool window's procedure; passes every message on. A tip
// that is gone is told nothing: a message to it does nothing.
LResult ToolWatchProc(Hwnd window, Message message, WParam wParam, LParam lParam) {
  auto saved = reinterpret_cast<WndProc>(GetProp(window, kSavedProcKey));
  Hwnd tip = Hwnd(GetProp(window, kWatcherKey));
  if (Message told = TipMessageFor(message); tip && told != WM_NULL) {
    // Sent, not posted, so the tip's state is updated before the tool window handles the message
    // itself.
    Send(tip, told, WParam(window), lParam);
  }
  return CallWindowProc(saved, window, message, wParam, lParam);
}

void WatchWindow(Hwnd tip, Hwnd window) {
  // Overwritten each time, so a window added to a second tip reports only to the latest one.
  SetProp(window, kWatcherKey, tip);
  if (GetProp(window, kSavedProcKey)) return;
  WndProc previous = SetWindowProc(window, ToolWatchProc);
  if (previous) SetProp(window, kSavedProcKey, reinterpret_cast<uintptr_t>(previous));
}

LResult AddTool(Hwnd tip, TooltipState* state, const ToolInfo* info) {
  if (!info || !IsWindow(info->window)) return 0;
  Tool* tool = FindTool(state, info->window, info->id);
  // A new pair adds an entry; an existing one has all its fields replaced.
  if (!tool) tool = &state->tools.emplace_back();
  tool->window = info->window;
  tool->id = info->id;
  tool->flags = info->flags;
  tool->rect = info->rect;
  // Null text becomes empty, which ShowTip treats as nothing to show.
  tool->text = info->text ? info->text : "";
  if (info->flags & TTF_SUBCLASS) WatchWindow(tip, info->window);
  return 1;
}

LResult UpdateText(Hwnd tip, TooltipState* state, const ToolInfo* info) {
  if (!info) return 0;
  Tool* tool = FindTool(state, info->window, info->id);
  if (!tool) return 0;
  tool->text = info->text ? info->text : "";
  // A new text for the shown tool re-measures and moves the tip at once and restarts its pop
  // timer.
  if (state->phase == Phase::Shown && HotTool(state) == tool) ShowTip(tip, state, *tool);
  return 1;
}

LResult DeleteTool(Hwnd tip, TooltipState* state, Hwnd window, uintptr_t id, bool anyId) {
  size_t before = state->tools.size();
  // Leaving first stops the timers, so none fires for a tool being removed; anyId removes every
  // tool of the window. Returns whether anything was removed.
  if (state->hotWindow == window && (anyId || state->hotId == id)) Leave(tip, state);
  std::erase_if(state->tools, [&](const Tool& tool) {
    return tool.window == window && (anyId || tool.id == id);
  });
  return before != state->tools.size();
}

LResult GetText(TooltipState* state, size_t size, const ToolInfo* info) {
  if (!info || !info->text || size == 0) return 0;
  Tool* tool = FindTool(state, info->window, info->id);
  std::string_view text = tool ? std::string_view(tool->text) : std::string_view();
  // wParam is the buffer size with its terminator, so the text is cut to what FitWholeChars allows
  // within size - 1 bytes; an unknown tool yields an empty string and 0.
  size_t count = FitWholeChars(text, size - 1);
  std::memcpy(info->text, text.data(), count);
  info->text[count] = '\0';
  return tool ? 1 : 0;
}

void OnTimer(Hwnd tip, TooltipState* state, uintptr_t id) {
  // Both timers are one-shot, killed as they fire.
  KillTimer(tip, id);
  Tool* tool = HotTool(state);
  if (id == kPopTimer) {
    // The pop timer leaves the tip Suppressed, so it does not return until the pointer reaches
    // another tool or leaves.
    Suppress(tip, state);
    return;
  }
  // A show timer that outlives a phase change or a deleted tool is ignored.
  if (id != kShowTimer || !tool || state->phase != Phase::Waiting) return;
  // The pointer must still rest on the tool.
  if (!IsWindowVisible(tool->window) || !GetWindowRect(tool->window).Contains(GetCursorPos())) {
    Leave(tip, state);
    return;
  }
  state->phase = Phase::Shown;
  ShowTip(tip, state, *tool);
}

void OnPaint(Hwnd tip, TooltipState* state) {
  PaintStruct paint;
  Hdc dc = BeginPaint(tip, &paint);
  if (!dc) return;
  Rect rect = GetClientRect(tip);
  DrawEdgePair(dc, rect, COLOR_INFOTEXT, COLOR_INFOTEXT);
  FillSys(dc, rect, COLOR_INFOBK);
  Selected font(dc, FontOrDefault(0));
  SetBkMode(dc, BkMode::Transparent);
  SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
  Rect text{rect.left + kPaddingX, rect.top + kPaddingY, rect.right - kPaddingX,
            rect.bottom - kPaddingY};
  // Uses the same format as ShowTip's measuring, so the text wraps as it was measured.
  DrawText(dc, GetWindowText(tip), &text, TextFormat(state));
  EndPaint(tip, &paint);
}

void OnDestroy(Hwnd tip, TooltipState* state) {
  for (const Tool& tool : state->tools) {
    // The property is removed only where it still names this tip, so a window re-added to another
    // tip keeps reporting there; the window keeps ToolWatchProc, which then tells nothing.
    if (Hwnd(GetProp(tool.window, kWatcherKey)) == tip) RemoveProp(tool.window, kWatcherKey);
  }
}

// Returns the previous width; the new one applies from the next ShowTip.
int OnSetMaxWidth(TooltipState* state, int width) { return std::exchange(state->maxWidth, width); }

LResult OnDeleteTool(Hwnd tip, TooltipState* state, const ToolInfo* info) {
  return info ? DeleteTool(tip, state, info->window, info->id, false) : 0;
}

// A tip is always a frameless popup that stays on top and has no taskbar entry, whatever
// styles it was created with.
void StartTip(Hwnd tip, TooltipState*, const CreateStruct&) {
  SetWindowStyle(tip, (GetWindowStyle(tip) & ~(WS_CHILD | WS_CAPTION)) | WS_POPUP);
  SetWindowExStyle(tip, GetWindowExStyle(tip) | WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
}

LResult TooltipMessage(Hwnd window, TooltipState* state, Message message, WParam wParam,
                       LParam lParam) {
  switch (message) {
    case WM_NCDESTROY:
      OnDestroy(window, state);
      return DefWindowProc(window, message, wParam, lParam);
    case WM_PAINT: OnPaint(window, state); return 0;
    case WM_ERASEBKGND: return 1;
    // The tip never takes the mouse, so the pointer stays over the tool beneath it.
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_TIMER: OnTimer(window, state, uintptr_t(wParam)); return 0;
    case TTM_ADDTOOLA: return AddTool(window, state, ToolRecord(lParam));
    case TTM_UPDATETIPTEXTA: return UpdateText(window, state, ToolRecord(lParam));
    case TTM_SETMAXTIPWIDTH: return OnSetMaxWidth(state, int(lParam));
    case TTM_DELTOOLA: return OnDeleteTool(window, state, ToolRecord(lParam));
    case TTM_GETTEXTA: return GetText(state, size_t(wParam), ToolRecord(lParam));
    case TTM_GETTOOLCOUNT: return LResult(state->tools.size());
    // An explicit pop suppresses rather than idles, so the same tool does not show again at once.
    case TTM_POP: Suppress(window, state); return 0;
    case kToolMouseMove:
      OnToolMouseMove(window, state, Hwnd(wParam), PointFromLParam(lParam));
      return 0;
    case kToolMouseLeft: OnToolMouseLeft(window, state, Hwnd(wParam)); return 0;
    case kToolPressed: OnToolPressed(window, state, Hwnd(wParam)); return 0;
    case kToolGone: DeleteTool(window, state, Hwnd(wParam), 0, true); return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

}  // namespace

LResult TooltipProc(Hwnd window, Message message, WParam wParam, LParam lParam) {
  return ControlState<TooltipState>::Procedure(window, message, wParam, lParam, TooltipMessage,
                                               StartTip);
}

}  // namespace platform
