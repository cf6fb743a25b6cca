// The list box: entries, selection by mouse and keys with notifications only for the user's
// changes, the wheel and the scroll bar, the right button, entry height and colours.

#include <gtest/gtest.h>

#include <vector>

#include "controls_fixture.h"

namespace platform::testing {
namespace {

// Each test starts with a 200 by 100 pixel list box holding "entry 0" to "entry 29", and with no
// notes left over from setting it up.
class ListBoxTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    list = Make(kListBoxClass, "", WS_VSCROLL, {20, 20, 220, 120});
    for (int i = 0; i < 30; ++i) Add("entry " + std::to_string(i));
    RunUntilIdle();
    // Read only after the entries are in; Row, the page sizes and the scroll checks all count in
    // rows of this height.
    height = int(Send(list, LB_GETITEMHEIGHT));
    // Adding entries and creating the box can leave notes, so clearing here makes SelChanges count
    // only what a test itself causes.
    Parent().notes.clear();
  }
  void Add(const std::string& text) { Send(list, LB_ADDSTRING, 0, LParam(text.c_str())); }
  int Selected() { return int(Send(list, LB_GETCURSEL)); }
  int Top() { return int(Send(list, LB_GETTOPINDEX)); }
  int SelChanges() {
    int n = 0;
    for (int code : CodesFrom(list)) n += code == LBN_SELCHANGE;
    return n;
  }
  // The screen point in the middle of the row shown at `row` from the top.
  Point Row(int row) { return At(list, 40, row * height + height / 2); }
  Hwnd list = 0;
  int height = 0;
};

TEST_F(ListBoxTest, EntriesInOrderAndTextsOutsideTheListAreEmpty) {
  Send(list, LB_RESETCONTENT);
  EXPECT_EQ(Selected(), -1);
  EXPECT_EQ(Send(list, LB_GETCOUNT), 0);
  for (const char* text : {"b", "a", "c", ""}) Add(text);
  EXPECT_EQ(Send(list, LB_GETCOUNT), 4);
  EXPECT_EQ(ListBoxText(list, 0), "b") << "not sorted";
  EXPECT_EQ(ListBoxText(list, 2), "c");
  EXPECT_EQ(ListBoxText(list, 3), "");
  EXPECT_EQ(ListBoxText(list, -1), "");
  EXPECT_EQ(ListBoxText(list, 4), "");
  char buffer[8] = "junk";
  // Index 9 is past the four entries, so the result is LB_ERR and the buffer comes back emptied
  // rather than keeping "junk".
  EXPECT_EQ(Send(list, LB_GETTEXT, 9, LParam(buffer)), LB_ERR);
  EXPECT_EQ(std::string(buffer), "");
  EXPECT_EQ(Send(list, LB_GETTEXTLEN, 0), 1);

  Send(list, LB_SETCURSEL, 2);
  EXPECT_EQ(Selected(), 2);
  Send(list, LB_DELETESTRING, 0);
  // Deleting entry 0 moves "c" from index 2 to index 1, and the selection moves with it.
  EXPECT_EQ(Selected(), 1) << "the selection follows its entry";
  EXPECT_EQ(ListBoxText(list, 1), "c");
  Send(list, LB_SETCURSEL, WParam(-1));
  EXPECT_EQ(Selected(), -1);
  EXPECT_EQ(SelChanges(), 0) << "changes by the program are not reported";
}

TEST_F(ListBoxTest, EntryHeightIsTheFontLinePlusOne) {
  Hdc dc = CreateCompatibleDC(0);
  SelectObject(dc, GetStockObject(StockObject::DefaultGuiFont));
  EXPECT_EQ(height, GetTextMetrics(dc).height + 1);
  Hfont big = CreateFont({"", -14, 400});
  SelectObject(dc, big);
  int bigLine = GetTextMetrics(dc).height;
  DeleteDC(dc);
  Send(list, WM_SETFONT, WParam(big), 1);
  EXPECT_EQ(Send(list, LB_GETITEMHEIGHT), bigLine + 1);
}

TEST_F(ListBoxTest, KeysTable) {
  struct Case {
    int from;
    uint32_t key;
    int to;
  };
  // 100 pixels show 100 / height whole entries; a page moves by one less.
  int page = 100 / height - 1;
  const Case cases[] = {
      {-1, VK_DOWN, 0}, {-1, VK_UP, 0},         {-1, VK_END, 29},  {5, VK_DOWN, 6},
      {5, VK_UP, 4},    {0, VK_UP, 0},          {29, VK_DOWN, 29}, {5, VK_HOME, 0},
      {5, VK_END, 29},  {5, VK_NEXT, 5 + page}, {5, VK_PRIOR, 0},  {29, VK_NEXT, 29},
  };
  SetFocus(list);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "from " << c.from << " key " << c.key);
    Send(list, LB_SETCURSEL, WParam(c.from));
    Parent().notes.clear();
    screen->PressKey(c.key);
    RunUntilIdle();
    EXPECT_EQ(Selected(), c.to);
    // A key that leaves the selection where it was, such as VK_UP at 0 or VK_NEXT at 29, sends no
    // LBN_SELCHANGE. From -1, both VK_UP and VK_DOWN select 0, which counts as a change.
    EXPECT_EQ(SelChanges(), c.to != c.from ? 1 : 0);
    // Together with the next line, this requires Top() <= to < Top() + the number of whole rows
    // shown.
    EXPECT_LE(Top(), c.to);
    EXPECT_GT(Top() + 100 / height, c.to) << "the selection is scrolled into view";
  }
}

TEST_F(ListBoxTest, MouseSelectsAndReportsOnlyChanges) {
  screen->Click(Row(3));
  RunUntilIdle();
  EXPECT_EQ(GetFocus(), list);
  EXPECT_EQ(Selected(), 3);
  EXPECT_EQ(SelChanges(), 1);
  screen->Click(Row(3));
  RunUntilIdle();
  EXPECT_EQ(SelChanges(), 1) << "the same entry again is no change";

  // Dragging moves the selection along; past the bottom it scrolls.
  screen->MoveMouse(Row(1));
  screen->PressMouse(Row(1));
  screen->MoveMouse(Row(2));
  screen->MoveMouse(At(list, 40, 300));
  screen->ReleaseMouse(At(list, 40, 300));
  RunUntilIdle();
  // 100 / height is the first row below the view. Dragging past the bottom scrolls exactly one
  // row, so it ends selected with Top() equal to 1.
  EXPECT_EQ(Selected(), 100 / height);
  EXPECT_EQ(Top(), 1);
  EXPECT_EQ(GetCapture(), 0u);

  // The handler of the notification sees the new selection.
  std::vector<std::string> seen;
  Parent().onNote = [&](const Note& note) {
    // The box is still scrolled by one row, so Row(0) shows "entry 1". The handler must already
    // read that as the selection.
    if (note.code == LBN_SELCHANGE) seen.push_back(ListBoxText(list, Selected()));
  };
  screen->Click(Row(0));
  RunUntilIdle();
  EXPECT_EQ(seen, std::vector<std::string>{"entry 1"});

  // Below the last entry nothing is selected.
  Send(list, LB_RESETCONTENT);
  Add("only");
  // Row 3 lies below the only entry, so the click clears the selection instead of picking the
  // nearest entry.
  screen->Click(Row(3));
  RunUntilIdle();
  EXPECT_EQ(Selected(), -1);
}

TEST_F(ListBoxTest, RightButtonKeepsTheSelectionAndGoesToTheParent) {
  Send(list, LB_SETCURSEL, 2);
  RunUntilIdle();
  screen->Click(Row(5), display::MouseButton::Right);
  RunUntilIdle();
  EXPECT_EQ(Selected(), 2);
  EXPECT_EQ(SelChanges(), 0);
  // The parent records the press in its own client coordinates. It must be the only note, with no
  // selection notification.
  Point inParent = ScreenToClient(window, Row(5));
  std::vector<Note> expected{{WM_RBUTTONDOWN, 0, 0, inParent}};
  EXPECT_EQ(Parent().notes, expected);
}

TEST_F(ListBoxTest, WheelAndScrollBarScrollWithoutSelecting) {
  Send(list, LB_SETCURSEL, 0);
  // One notch down (-120) scrolls three rows.
  screen->TurnWheel(Row(1), -120);
  RunUntilIdle();
  EXPECT_EQ(Top(), 3);
  // Two half notches of +60 add up to one notch, which brings the top back from 3 to 0.
  screen->TurnWheel(Row(1), 60);
  screen->TurnWheel(Row(1), 60);
  RunUntilIdle();
  EXPECT_EQ(Top(), 0) << "two half notches make one";
  // Five notches up cannot go above the first entry.
  screen->TurnWheel(Row(1), 120 * 5);
  RunUntilIdle();
  EXPECT_EQ(Top(), 0);

  // The scroll bar's down arrow sits in the bottom right corner; the track below the thumb
  // pages.
  screen->Click(At(list, 200 - 8, 100 - 8));
  RunUntilIdle();
  EXPECT_EQ(Top(), 1);
  // y = 80 is in the track below the thumb, so the click pages by one less than the number of
  // whole rows shown.
  screen->Click(At(list, 200 - 8, 100 - 20));
  RunUntilIdle();
  EXPECT_EQ(Top(), 1 + (100 / height - 1));
  EXPECT_EQ(Selected(), 0);
  EXPECT_EQ(SelChanges(), 0);

  // Dragging the thumb to the bottom shows the last entries.
  Rect client = GetClientRect(list);
  // With the top back at 0, the thumb starts just below the 16 pixel up arrow, so y = 18 grabs it.
  int thumbY = 16 + 2;
  Send(list, LB_SETTOPINDEX, 0);
  screen->MoveMouse(At(list, 192, thumbY));
  screen->PressMouse(At(list, 192, thumbY));
  screen->MoveMouse(At(list, 192, client.bottom + 50));
  screen->ReleaseMouse(At(list, 192, client.bottom + 50));
  RunUntilIdle();
  // At the bottom, the last whole page is shown, so the top is 30 minus the number of whole rows
  // shown.
  EXPECT_EQ(Top(), 30 - 100 / height);
}

TEST_F(ListBoxTest, ColoursComeFromTheParentAndTheSelectionIsHighlighted) {
  Hbrush field = CreateSolidBrush(Rgb(0, 46, 62));
  Parent().brush = field;
  Parent().text = Rgb(192, 192, 192);
  Send(list, LB_SETCURSEL, 1);
  InvalidateRect(list, nullptr, Erase::Yes);
  RunUntilIdle();
  // 0x002E3E is Rgb(0, 46, 62) as 0xRRGGBB: the unselected row 0 is painted with the parent's
  // brush.
  EXPECT_EQ(PixelOf(list, 150, height / 2), 0x002E3Eu);
  EXPECT_EQ(PixelOf(list, 150, height + height / 2), Rgb24(GetSysColor(COLOR_HIGHLIGHT)));
  uint32_t brightest = 0;
  for (int x = 2; x < 40; ++x) {
    // Only the blue byte is compared. The background's blue is 62, so the maximum of 192 can only
    // come from the parent's grey text.
    for (int y = 0; y < height; ++y) brightest = std::max(brightest, PixelOf(list, x, y) & 0xFF);
  }
  EXPECT_EQ(brightest, 192u) << "text in the parent's colour";
  Parent().brush = 0;
}

// Appending or selecting repaints only the rows that changed (and the scroll bar's thumb),
// and what the list shows afterwards is what a repaint of all of it shows.
TEST_F(ListBoxTest, AppendingAndSelectingRepaintOnlyTheRowsThatChange) {
  const Rect client = GetClientRect(list);
  auto updated = [&] {
    Rect r;
    return GetUpdateRect(list, &r) ? r : Rect{};
  };
  auto shown = [&] {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < client.bottom; ++y) {
      for (int x = 0; x < client.right; ++x) pixels.push_back(PixelOf(list, x, y));
    }
    return pixels;
  };
  Send(list, LB_RESETCONTENT);
  RunUntilIdle();
  // This is the number of whole rows that fit. The next Add after these fill-ups is the first that
  // overflows the view.
  const int page = client.Height() / height;

  Add("first");
  EXPECT_EQ(updated(), (Rect{0, 0, client.right, height})) << "the new row alone";
  RunUntilIdle();
  for (int i = 1; i < page; ++i) Add("entry " + std::to_string(i));
  EXPECT_EQ(updated(), (Rect{0, height, client.right, page * height})) << "the rows added";
  RunUntilIdle();
  Add("one too many");
  // The first entry that does not fit brings in the scroll bar. The rows lose 16 pixels of width,
  // so the whole client area is invalidated.
  EXPECT_EQ(updated(), client) << "the scroll bar comes, every row narrows";
  RunUntilIdle();
  Add("below the list");
  EXPECT_EQ(updated(), (Rect{client.right - 16, 0, client.right, client.bottom}))
      << "the thumb alone: the new row is not shown";
  RunUntilIdle();

  Send(list, LB_SETCURSEL, 2);
  RunUntilIdle();
  Send(list, LB_SETCURSEL, 1);
  // Moving the selection from 2 to 1 invalidates rows 1 and 2, which span y from height to 3 *
  // height. The scroll bar strip is left out.
  EXPECT_EQ(updated(), (Rect{0, height, client.right - 16, 3 * height})) << "old and new selection";
  RunUntilIdle();

  const std::vector<uint32_t> partly = shown();
  InvalidateRect(list, nullptr, Erase::Yes);
  RunUntilIdle();
  // These pixels were left by the partial repaints above; a full repaint must produce the same
  // ones.
  EXPECT_TRUE(shown() == partly) << "the rows repainted alone match a repaint of all";
}

}  // namespace
}  // namespace platform::testing
