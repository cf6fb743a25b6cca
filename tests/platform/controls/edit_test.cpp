// The edit box: typing, keys, selection by keys and mouse, the clipboard, two-byte GBK
// characters, the change notification on every write, colours and several lines.

#include <gtest/gtest.h>

#include "controls_fixture.h"
#include "platform/controls/edit.h"

namespace platform::testing {
namespace {

// "中文" and "字" in GBK, and the same in UTF-8 as the input method delivers them.
const std::string kZhong = "\xD6\xD0", kWen = "\xCE\xC4", kZi = "\xD7\xD6";
const std::string kZhongWenUtf8 = "\xE4\xB8\xAD\xE6\x96\x87";

class EditTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    edit = Make(kEditClass, "", ES_LEFT, {20, 20, 220, 44}, WS_EX_CLIENTEDGE);
    SetFocus(edit);
    RunUntilIdle();
    Parent().notes.clear();
  }
  std::pair<uint32_t, uint32_t> Selection(Hwnd e = 0) {
    uint32_t start = 0, end = 0;
    Send(e ? e : edit, EM_GETSEL, WParam(&start), LParam(&end));
    return {start, end};
  }
  int Changes(Hwnd e = 0) {
    int n = 0;
    for (int code : CodesFrom(e ? e : edit)) n += code == EN_CHANGE;
    return n;
  }
  Hwnd edit = 0;
};

// One row: what the user does, then the text, the selection and the change notifications
// that follow, from the text "abc def" with the caret at the end.
struct Row {
  const char* name;
  std::function<void(display::HeadlessDisplay*)> act;
  std::string text;
  std::pair<uint32_t, uint32_t> selection;
  int changes;
};

TEST_F(EditTest, KeysTable) {
  using D = display::HeadlessDisplay;
  const Row rows[] = {
      {"type", [](D* s) { s->TypeText("xy"); }, "abc defxy", {9, 9}, 2},
      {"backspace", [](D* s) { s->PressKey(VK_BACK); }, "abc de", {6, 6}, 1},
      {"backspace by word", [](D* s) { s->PressKey(VK_BACK, MOD_CONTROL); }, "abc ", {4, 4}, 1},
      {"delete at the end changes nothing",
       [](D* s) { s->PressKey(VK_DELETE); },
       "abc def",
       {7, 7},
       0},
      {"home, delete",
       [](D* s) {
         s->PressKey(VK_HOME);
         s->PressKey(VK_DELETE);
       },
       "bc def",
       {0, 0},
       1},
      {"left twice, type",
       [](D* s) {
         s->PressKey(VK_LEFT);
         s->PressKey(VK_LEFT);
         s->TypeText("Z");
       },
       "abc dZef",
       {6, 6},
       1},
      {"shift+home selects", [](D* s) { s->PressKey(VK_HOME, MOD_SHIFT); }, "abc def", {0, 7}, 0},
      {"shift+left, left collapses",
       [](D* s) {
         s->PressKey(VK_LEFT, MOD_SHIFT);
         s->PressKey(VK_LEFT, MOD_SHIFT);
         s->PressKey(VK_LEFT);
       },
       "abc def",
       {5, 5},
       0},
      {"ctrl+left by word", [](D* s) { s->PressKey(VK_LEFT, MOD_CONTROL); }, "abc def", {4, 4}, 0},
      {"ctrl+a, type replaces",
       [](D* s) {
         s->PressKey('A', MOD_CONTROL);
         s->TypeText("q");
       },
       "q",
       {1, 1},
       1},
      {"up and down in one line are left and right",
       [](D* s) {
         s->PressKey(VK_UP);
         s->PressKey(VK_UP);
         s->PressKey(VK_DOWN);
       },
       "abc def",
       {6, 6},
       0},
      {"enter, tab and esc are not for one line",
       [](D* s) {
         s->PressKey(VK_RETURN);
         s->PressKey(VK_TAB);
         s->PressKey(VK_ESCAPE);
       },
       "abc def",
       {7, 7},
       0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetWindowText(edit, "abc def");
    Send(edit, EM_SETSEL, 7, 7);
    RunUntilIdle();
    Parent().notes.clear();
    row.act(screen);
    RunUntilIdle();
    EXPECT_EQ(GetWindowText(edit), row.text);
    EXPECT_EQ(Selection(), row.selection);
    EXPECT_EQ(Changes(), row.changes);
  }
}

TEST_F(EditTest, TwoByteCharactersAreNeverSplit) {
  screen->TypeText(kZhongWenUtf8);  // the input method's UTF-8, stored as GBK
  RunUntilIdle();
  EXPECT_EQ(GetWindowText(edit), kZhong + kWen);
  EXPECT_EQ(Changes(), 2) << "one change per character";
  screen->PressKey(VK_LEFT);
  RunUntilIdle();
  EXPECT_EQ(Selection(), std::make_pair(2u, 2u));
  screen->PressKey(VK_BACK);
  RunUntilIdle();
  EXPECT_EQ(GetWindowText(edit), kWen);

  // Positions from the program land on a character start.
  SetWindowText(edit, "a" + kZhong + kWen);
  Send(edit, EM_SETSEL, 2, 4);
  EXPECT_EQ(Selection(), std::make_pair(1u, 3u));
  // A reading buffer too short for the last character gets the whole ones only.
  char buffer[5] = {};
  EXPECT_EQ(Send(edit, WM_GETTEXT, sizeof buffer, LParam(buffer)), 3);
  EXPECT_EQ(std::string(buffer), "a" + kZhong);
  // A length limit cuts typing at whole characters.
  SetWindowText(edit, "");
  Send(edit, EM_LIMITTEXT, 3);
  screen->TypeText(kZhongWenUtf8);
  RunUntilIdle();
  EXPECT_EQ(GetWindowText(edit), kZhong);
  // A key with Delete removes the whole character after the caret.
  SetWindowText(edit, kZhong + "b");
  Send(edit, EM_SETSEL, 0, 0);
  screen->PressKey(VK_DELETE);
  RunUntilIdle();
  EXPECT_EQ(GetWindowText(edit), "b");

  // The euro sign (0x80) and 0xFF are characters of one byte: they never swallow the byte
  // after them, typed or moved over.
  SetWindowText(edit, "");
  Parent().notes.clear();
  screen->TypeText("5\xE2\x82\xAC!");  // "5€!"
  RunUntilIdle();
  EXPECT_EQ(GetWindowText(edit), "5\x80!");
  EXPECT_EQ(Changes(), 3) << "one change per character";
  screen->PressKey(VK_LEFT);
  screen->PressKey(VK_LEFT);
  RunUntilIdle();
  EXPECT_EQ(Selection(), std::make_pair(1u, 1u));
  SetWindowText(edit, "\xFF" + kZhong);
  Send(edit, EM_SETSEL, 1, 1);
  EXPECT_EQ(Selection(), std::make_pair(1u, 1u)) << "1 is a character start after 0xFF";
}

TEST_F(EditTest, ClipboardCopyCutPaste) {
  SetWindowText(edit, "one " + kZi);
  screen->PressKey('A', MOD_CONTROL);
  screen->PressKey('C', MOD_CONTROL);
  RunUntilIdle();
  EXPECT_EQ(screen->ClipboardText(), "one \xE5\xAD\x97");  // "one 字" in UTF-8
  Send(edit, EM_SETSEL, 0, 3);
  screen->PressKey('X', MOD_CONTROL);
  RunUntilIdle();
  EXPECT_EQ(GetWindowText(edit), " " + kZi);
  EXPECT_EQ(screen->ClipboardText(), "one");
  Send(edit, EM_SETSEL, -1, 0);
  screen->PressKey(VK_END);
  screen->PressKey('V', MOD_CONTROL);
  RunUntilIdle();
  EXPECT_EQ(GetWindowText(edit), " " + kZi + "one");

  // One line takes a pasted text up to its first line break.
  SetClipboardText("first\r\nsecond");
  SetWindowText(edit, "");
  screen->PressKey(VK_INSERT, MOD_SHIFT);
  RunUntilIdle();
  EXPECT_EQ(GetWindowText(edit), "first");
  // Read-only: copying works, cutting and pasting change nothing.
  Send(edit, EM_SETREADONLY, 1);
  Parent().notes.clear();
  screen->PressKey('A', MOD_CONTROL);
  screen->PressKey('X', MOD_CONTROL);
  screen->PressKey('V', MOD_CONTROL);
  screen->TypeText("zz");
  RunUntilIdle();
  EXPECT_EQ(GetWindowText(edit), "first");
  EXPECT_EQ(Changes(), 0);
}

TEST_F(EditTest, EveryProgramWriteIsReportedEvenWhenEqual) {
  std::vector<std::string> seen;
  Parent().onNote = [&](const Note& note) {
    if (note.code == EN_CHANGE) seen.push_back(GetWindowText(note.from));
  };
  SetWindowText(edit, "same");
  SetWindowText(edit, "same");
  SetWindowText(edit, "");
  Send(edit, EM_SETSEL, 0, 0);
  Send(edit, EM_REPLACESEL, 0, LParam("x"));
  EXPECT_EQ(seen, (std::vector<std::string>{"same", "same", "", "x"}));

  // A hidden box reports the same way, as the buffer between a worker and the list does.
  Hwnd hidden = CreateWindow(0, kEditClass, "", WS_CHILD | uint32_t(ES_MULTILINE) | WS_VSCROLL, 0,
                             0, 88, 56, window, 9);
  SetWindowText(hidden, "section");
  SetWindowText(hidden, "section");
  EXPECT_EQ(Changes(hidden), 2);
  EXPECT_EQ(GetWindowText(hidden), "section");
}

TEST_F(EditTest, MouseSelects) {
  SetWindowText(edit, "hello world");
  RunUntilIdle();
  SetFocus(window);
  // Press near the left edge, drag past the right edge: everything is selected.
  screen->MoveMouse(At(edit, 3, 10));
  screen->PressMouse(At(edit, 3, 10));
  screen->MoveMouse(At(edit, 400, 10));
  screen->ReleaseMouse(At(edit, 400, 10));
  RunUntilIdle();
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_EQ(Selection(), std::make_pair(0u, 11u));
  EXPECT_EQ(GetCapture(), 0u);
  // A click puts the caret between characters; shift+click extends from the caret.
  screen->Click(At(edit, 3, 10));
  RunUntilIdle();
  EXPECT_EQ(Selection(), std::make_pair(0u, 0u));
  // (The headless mouse carries no modifiers, so the shift+press goes in as a message.)
  Send(edit, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MakeLParam(195, 10));
  Send(edit, WM_LBUTTONUP, MK_SHIFT, MakeLParam(195, 10));
  EXPECT_EQ(Selection(), std::make_pair(0u, 11u));
}

TEST_F(EditTest, SelectionShowsOnlyWithTheFocusAndColoursComeFromTheParent) {
  Hbrush white = CreateSolidBrush(Rgb(255, 255, 255));
  Parent().brush = white;
  Parent().text = Rgb(30, 30, 30);
  Hwnd plain = Make(kEditClass, "WWWWWWWW", ES_LEFT, {20, 60, 220, 84});  // no border
  RunUntilIdle();
  const uint32_t highlight = Rgb24(GetSysColor(COLOR_HIGHLIGHT));
  auto highlighted = [&] {
    int n = 0;
    for (int x = 2; x < 60; ++x) n += PixelOf(plain, x, 2) == highlight;  // above the glyphs
    return n;
  };
  EXPECT_EQ(PixelOf(plain, 0, 0), 0xFFFFFFu) << "no border: the parent's brush to the edge";
  EXPECT_EQ(PixelOf(plain, 190, 20), 0xFFFFFFu);
  Send(plain, EM_SETSEL, 0, -1);
  RunUntilIdle();
  EXPECT_EQ(highlighted(), 0) << "no focus, no selection shown";
  SetFocus(plain);
  RunUntilIdle();
  EXPECT_GT(highlighted(), 40);
  SetFocus(window);
  RunUntilIdle();
  EXPECT_EQ(highlighted(), 0);
  // The parent's text colour is used for the text: its darkest pixel is that grey (with a
  // little anti-aliasing), not the default black.
  uint32_t darkest = 0xFFFFFF;
  for (int x = 1; x < 40; ++x) {
    for (int y = 1; y < 20; ++y) darkest = std::min(darkest, PixelOf(plain, x, y) & 0xFF);
  }
  EXPECT_GE(darkest, 30u);
  EXPECT_LE(darkest, 40u);
  Parent().brush = 0;
}

TEST_F(EditTest, CaretBlinksOnTheDisplayClock) {
  Hbrush white = CreateSolidBrush(Rgb(255, 255, 255));
  Parent().brush = white;
  Parent().text = Rgb(0, 0, 0);
  SetWindowText(edit, "");
  RunUntilIdle();
  auto caretDrawn = [&] {
    for (int y = 3; y < 18; ++y) {
      if (PixelOf(edit, 3, y) == 0) return true;
    }
    return false;
  };
  EXPECT_TRUE(caretDrawn());
  screen->AdvanceClock(530);
  RunUntilIdle();
  EXPECT_FALSE(caretDrawn());
  screen->AdvanceClock(530);
  RunUntilIdle();
  EXPECT_TRUE(caretDrawn());
  SetFocus(window);
  RunUntilIdle();
  EXPECT_FALSE(caretDrawn());
  Parent().brush = 0;
}

TEST_F(EditTest, OneLineScrollsToKeepTheCaretInView) {
  // A pasted line far longer than the box (as a hostile clipboard could hold).
  std::string huge;
  for (int i = 0; i < 20000; ++i) huge += kZi + "ab ";
  SetClipboardText(huge);
  screen->PressKey('V', MOD_CONTROL);
  RunUntilIdle();
  EXPECT_EQ(GetWindowText(edit).size(), huge.size());
  size_t first = size_t(Send(edit, EM_GETFIRSTVISIBLELINE));
  EXPECT_GT(first, huge.size() - 200) << "the end shows";
  EXPECT_NE(first % 5, 1u) << "scrolled by whole characters, never into the middle of one";
  screen->PressKey(VK_HOME);
  RunUntilIdle();
  EXPECT_EQ(Send(edit, EM_GETFIRSTVISIBLELINE), 0);
  // Deleting back to a short text brings all of it into view again.
  SetWindowText(edit, "0123456789012345678901234567890123456789012345678901234567890123456789");
  Send(edit, EM_SETSEL, 70, 70);
  EXPECT_GT(Send(edit, EM_GETFIRSTVISIBLELINE), 0);
  Send(edit, EM_SETSEL, 5, 70);
  screen->PressKey(VK_DELETE);
  RunUntilIdle();
  EXPECT_EQ(GetWindowText(edit), "01234");
  EXPECT_EQ(Send(edit, EM_GETFIRSTVISIBLELINE), 0);
}

TEST_F(EditTest, InputMethodTextStartsWithTheFocus) {
  EXPECT_TRUE(screen->TextInputActive());
  SetFocus(window);
  RunUntilIdle();
  EXPECT_FALSE(screen->TextInputActive());
}

TEST_F(EditTest, SeveralLinesWrapScrollAndTakeEnter) {
  Hwnd memo = Make(kEditClass, "", ES_MULTILINE | uint32_t(WS_VSCROLL), {20, 60, 160, 120},
                   WS_EX_CLIENTEDGE);
  SetFocus(memo);
  std::string text;
  for (int i = 0; i < 20; ++i) text += "line " + std::to_string(i) + "\r\n";
  SetWindowText(memo, text);
  RunUntilIdle();
  EXPECT_EQ(Send(memo, EM_GETLINECOUNT), 21);
  EXPECT_EQ(Send(memo, EM_GETFIRSTVISIBLELINE), 0);
  // The scroll bar's up arrow sits at the top right in the face colour.
  EXPECT_EQ(PixelOf(memo, 140 - 2 - 8, 6), Rgb24(GetSysColor(COLOR_BTNFACE)));

  screen->TurnWheel(At(memo, 20, 20), -120);
  RunUntilIdle();
  EXPECT_EQ(Send(memo, EM_GETFIRSTVISIBLELINE), 3);
  EXPECT_EQ(Selection(memo), std::make_pair(0u, 0u)) << "the wheel does not move the caret";
  screen->PressKey(VK_END, MOD_CONTROL);
  RunUntilIdle();
  EXPECT_GT(Send(memo, EM_GETFIRSTVISIBLELINE), 10) << "the caret is scrolled into view";
  screen->PressKey(VK_HOME, MOD_CONTROL);
  screen->PressKey(VK_DOWN);
  screen->PressKey(VK_END);
  RunUntilIdle();
  EXPECT_EQ(Selection(memo).first, 14u) << "end of the second line";
  screen->PressKey(VK_RETURN);
  RunUntilIdle();
  EXPECT_EQ(GetWindowText(memo).substr(0, 18), "line 0\r\nline 1\r\n\r\n");
  // A long line wraps at a space.
  SetWindowText(memo, "aaaa bbbb cccc dddd eeee ffff gggg hhhh");
  EXPECT_GT(Send(memo, EM_GETLINECOUNT), 1);
}

}  // namespace
}  // namespace platform::testing
