// The sdl back-end on a real X screen (Xvfb), below the window system: surfaces, partial
// presenting, stacking, input from xdotool, text input, the clipboard and the wake-up.
#include "platform/display/sdl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "tests/e2e/screen_fixture.h"

namespace {

using platform::Point;
using platform::Rect;
using platform::display::Event;
using platform::display::FrameKind;
using platform::display::MouseButton;
using platform::display::PixelView;
using platform::display::SdlDisplay;
using platform::display::SurfaceId;
using platform::display::SurfaceParams;

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kYellow = 0xFFFFFF00;

class SdlDisplayTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new e2e::XServer();
    if (!server_->Start(&skipReason_)) return;
    std::string error;
    display_ = SdlDisplay::Create(&error).release();
    if (display_ == nullptr) skipReason_ = "SDL cannot open the Xvfb screen: " + error;
  }
  static void TearDownTestSuite() {
    delete display_;
    display_ = nullptr;
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (display_ == nullptr) GTEST_SKIP() << "no X screen for the sdl back-end: " << skipReason_;
  }
  void TearDown() override {
    for (SurfaceId id : made_) display_->DestroySurface(id);
    Pump(50);
  }

  struct Shown {
    SurfaceId id;
    std::vector<uint32_t> pixels;
    Rect rect;
  };

  // A shown surface filled with one colour and presented in full.
  Shown Make(Rect rect, uint32_t color, FrameKind frame = FrameKind::None, SurfaceId owner = 0,
             const std::string& title = "test") {
    SurfaceParams params;
    params.rect = rect;
    params.frame = frame;
    params.owner = owner;
    params.titleUtf8 = title;
    Shown shown{display_->CreateSurface(params), {}, rect};
    EXPECT_NE(shown.id, 0u);
    made_.push_back(shown.id);
    shown.pixels.assign(size_t(rect.Width()) * size_t(rect.Height()), color);
    display_->ShowSurface(shown.id, true);
    Pump(100);
    PresentAll(shown);
    return shown;
  }
  void PresentAll(const Shown& s) {
    const Rect all{0, 0, s.rect.Width(), s.rect.Height()};
    display_->Present(s.id, View(s), &all, 1);
  }
  static PixelView View(const Shown& s) {
    return PixelView{s.pixels.data(), s.rect.Width(), s.rect.Height(), s.rect.Width()};
  }

  // Runs the event loop for a while and keeps what arrives.
  std::vector<Event> Pump(int ms) {
    std::vector<Event> got;
    const uint64_t end = display_->NowMs() + uint64_t(ms);
    for (uint64_t now = display_->NowMs(); now < end; now = display_->NowMs()) {
      Event event;
      if (display_->WaitEvent(event, int(end - now))) got.push_back(event);
    }
    return got;
  }
  // Pumps until an event matching the predicate arrives; the events up to it. Events that
  // came while an input tool ran are looked at first.
  std::vector<Event> PumpFor(const std::function<bool(const Event&)>& wanted, const char* what) {
    std::vector<Event> got;
    auto take = [&](const Event& event) {
      got.push_back(event);
      return wanted(event);
    };
    while (!arrived_.empty()) {
      const Event event = arrived_.front();
      arrived_.erase(arrived_.begin());
      if (take(event)) return got;
    }
    bool found = false;
    e2e::PumpUntil([&] { return found; },
                   [&] {
                     Event event;
                     if (display_->WaitEvent(event, 100)) found = take(event);
                   });
    EXPECT_TRUE(found) << "no " << what << " event within the deadline";
    return got;
  }

  // Runs xdotool while the event loop keeps going, as a person types into a running program;
  // what arrives meanwhile is kept for PumpFor.
  void Xdotool(std::vector<std::string> args) {
    e2e::Xdotool(std::move(args), [&] {
      Event event;
      if (display_->WaitEvent(event, 20)) arrived_.push_back(event);
    });
  }

  static e2e::XServer* server_;
  static SdlDisplay* display_;
  static std::string skipReason_;
  std::vector<SurfaceId> made_;
  std::vector<Event> arrived_;
};

e2e::XServer* SdlDisplayTest::server_ = nullptr;
SdlDisplay* SdlDisplayTest::display_ = nullptr;
std::string SdlDisplayTest::skipReason_;

TEST_F(SdlDisplayTest, ScreenIsTheXScreen) {
  EXPECT_EQ(display_->ScreenSize(), (platform::Size{1280, 1024}));
}

TEST_F(SdlDisplayTest, PresentsOnlyTheGivenAreas) {
  Shown s = Make({100, 80, 300, 230}, kRed);
  e2e::Screenshot before = e2e::Shot("sdl_present_full");
  EXPECT_TRUE(e2e::PixelIs(before, 101, 81, kRed, 8));
  EXPECT_TRUE(e2e::PixelIs(before, 298, 228, kRed, 8));
  EXPECT_TRUE(e2e::PixelIs(before, 99, 79, 0xFF000000u, 8));  // the screen's background around it

  std::fill(s.pixels.begin(), s.pixels.end(), kGreen);
  const Rect areas[] = {{10, 10, 60, 40}, {150, 100, 400, 400}};  // the second is clipped
  display_->Present(s.id, View(s), areas, 2);
  e2e::Screenshot after = e2e::Shot("sdl_present_partial");
  EXPECT_TRUE(e2e::PixelIs(after, 100 + 10, 80 + 10, kGreen, 8));
  EXPECT_TRUE(e2e::PixelIs(after, 100 + 59, 80 + 39, kGreen, 8));
  EXPECT_TRUE(e2e::PixelIs(after, 100 + 60, 80 + 40, kRed, 8));
  EXPECT_TRUE(e2e::PixelIs(after, 100 + 199, 80 + 149, kGreen, 8));
  EXPECT_TRUE(e2e::PixelIs(after, 100 + 100, 80 + 60, kRed, 8));
}

TEST_F(SdlDisplayTest, OwnedAndPopupSurfacesStayAbove) {
  Shown owner = Make({400, 400, 600, 600}, kBlue, FrameKind::None);
  Shown owned = Make({450, 450, 550, 550}, kYellow, FrameKind::Dialog, owner.id);
  Shown popup = Make({700, 100, 800, 200}, kGreen, FrameKind::Popup);
  // Shown later and raised with activation, both would cover the others if nothing kept
  // the owned and the popup surface above.
  Shown cover = Make({650, 50, 850, 250}, kRed);
  display_->RaiseSurface(owner.id, true);
  Pump(100);
  PresentAll(owner);
  PresentAll(owned);
  PresentAll(popup);
  e2e::Screenshot shot = e2e::Shot("sdl_stacking");
  EXPECT_TRUE(e2e::PixelIs(shot, 410, 410, kBlue, 8));
  EXPECT_TRUE(e2e::PixelIs(shot, 500, 500, kYellow, 8));
  EXPECT_TRUE(e2e::PixelIs(shot, 750, 150, kGreen, 8));
  EXPECT_TRUE(e2e::PixelIs(shot, 660, 60, kRed, 8));
}

TEST_F(SdlDisplayTest, OwnMovesAreNotReportedBackAndTakeEffect) {
  Shown s = Make({100, 500, 200, 600}, kBlue);
  for (int step = 1; step <= 10; ++step) {
    display_->MoveSurface(s.id, {100 + step * 20, 500, 200 + step * 20, 600});
  }
  for (const Event& event : Pump(400)) {
    EXPECT_NE(event.kind, Event::Kind::Moved)
        << "moved to " << event.point.x << ", " << event.point.y;
  }
  PresentAll(s);
  e2e::Screenshot shot = e2e::Shot("sdl_moved");
  EXPECT_TRUE(e2e::PixelIs(shot, 305, 550, kBlue, 8));
  EXPECT_TRUE(e2e::PixelIs(shot, 295, 550, 0xFF000000u, 8));
}

TEST_F(SdlDisplayTest, MouseEventsInScreenCoordinatesAndKeptWhileHeld) {
  Shown s = Make({100, 80, 300, 230}, kRed);
  auto isMove = [](const Event& e) { return e.kind == Event::Kind::MouseMove; };
  Xdotool({"mousemove", "150", "130"});
  std::vector<Event> got = PumpFor(
      [&](const Event& e) {
        return isMove(e) && e.point == Point{150, 130};
      },
      "mouse move");
  EXPECT_EQ(got.back().surface, s.id);

  struct Case {
    const char* button;
    Event::Kind kind;
    MouseButton expected;
  } buttons[] = {{"1", Event::Kind::MouseUp, MouseButton::Left},
                 {"3", Event::Kind::MouseUp, MouseButton::Right}};
  for (const Case& c : buttons) {
    Xdotool({"click", c.button});
    got = PumpFor([&](const Event& e) { return e.kind == c.kind; }, "button release");
    bool pressed = false;
    for (const Event& e : got) {
      if (e.kind != Event::Kind::MouseDown) continue;
      pressed = true;
      EXPECT_EQ(e.button, c.expected) << "button " << c.button;
      EXPECT_EQ(e.point, (Point{150, 130})) << "button " << c.button;
    }
    EXPECT_TRUE(pressed) << "button " << c.button;
    EXPECT_EQ(got.back().button, c.expected);
  }

  Xdotool({"click", "4"});  // wheel away from the user
  got = PumpFor([](const Event& e) { return e.kind == Event::Kind::MouseWheel; }, "wheel");
  EXPECT_EQ(got.back().wheel, 120);
  EXPECT_EQ(got.back().point, (Point{150, 130}));

  // Pressed inside and released far outside: the release still comes, where it happened.
  Xdotool({"mousedown", "1", "mousemove", "600", "700", "mouseup", "1"});
  got = PumpFor([](const Event& e) { return e.kind == Event::Kind::MouseUp; }, "release outside");
  EXPECT_EQ(got.back().surface, s.id);
  EXPECT_EQ(got.back().point, (Point{600, 700}));
}

TEST_F(SdlDisplayTest, KeysAndTypedTextIncludingChinese) {
  Shown s = Make({100, 80, 300, 230}, kRed);
  Xdotool({"mousemove", "150", "130"});
  display_->RaiseSurface(s.id, true);
  Pump(100);

  Xdotool({"key", "Escape"});
  std::vector<Event> got =
      PumpFor([](const Event& e) { return e.kind == Event::Kind::KeyUp; }, "Escape up");
  EXPECT_EQ(got.back().key, platform::VK_ESCAPE);

  Xdotool({"key", "ctrl+a"});
  got = PumpFor([](const Event& e) { return e.kind == Event::Kind::KeyDown && e.key == 'A'; },
                "Ctrl+A");
  EXPECT_EQ(got.back().modifiers, platform::MOD_CONTROL);

  display_->StartTextInput(s.id, {10, 10, 12, 30});
  Xdotool({"type", "--delay", "30", "ab 中文"});
  std::string typed;
  PumpFor(
      [&](const Event& e) {
        if (e.kind == Event::Kind::TextInput) typed += e.text;
        return typed == "ab 中文";
      },
      "typed text");
  EXPECT_EQ(typed, "ab 中文");
  display_->StopTextInput();
}

// A popup menu or tip shown over the focused window must not take its keys, nor leave the
// keyboard with nobody when it goes.
TEST_F(SdlDisplayTest, PopupsLeaveTheKeyboardWhereItWas) {
  Shown main = Make({100, 80, 300, 230}, kRed);
  display_->RaiseSurface(main.id, true);
  Pump(200);
  Shown popup = Make({150, 120, 250, 180}, kGreen, FrameKind::Popup, main.id);
  for (const Event& event : Pump(300)) {
    EXPECT_NE(event.kind, Event::Kind::FocusLost) << "surface " << event.surface;
  }
  Xdotool({"key", "x"});
  std::vector<Event> got =
      PumpFor([](const Event& e) { return e.kind == Event::Kind::KeyDown; }, "key with a popup");
  EXPECT_EQ(got.back().key, uint32_t('X'));

  display_->DestroySurface(popup.id);
  made_.erase(std::find(made_.begin(), made_.end(), popup.id));
  Pump(100);
  Xdotool({"key", "y"});
  got =
      PumpFor([](const Event& e) { return e.kind == Event::Kind::KeyDown; }, "key after the popup");
  EXPECT_EQ(got.back().key, uint32_t('Y'));
}

TEST_F(SdlDisplayTest, TitleClipboardAndIcon) {
  Shown s = Make({100, 80, 300, 230}, kRed, FrameKind::Dialog, 0, "视频 title");
  display_->SetTitle(s.id, "zeziziv 快搜");
  std::vector<uint32_t> icon(16 * 16, 0x80402010);  // premultiplied, half transparent
  display_->SetIcon(s.id, PixelView{icon.data(), 16, 16, 16});
  Pump(100);
  // The desktop's name of each top-level X window; ours must be among them.
  std::string ids, names;
  EXPECT_EQ(e2e::Run({"xdotool", "search", "--class", ""}, &ids), 0);
  for (size_t at = 0, end; (end = ids.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string name;
    e2e::Run({"xdotool", "getwindowname", ids.substr(at, end - at)}, &name);
    names += name;
  }
  EXPECT_NE(names.find("zeziziv 快搜\n"), std::string::npos) << names;

  display_->SetClipboardText("剪贴板 text");
  EXPECT_EQ(display_->GetClipboardText(), "剪贴板 text");
}

TEST_F(SdlDisplayTest, WakeFromAnotherThreadEndsTheWait) {
  std::atomic<bool> waiting{false};
  std::thread waker([&] {
    while (!waiting.load()) std::this_thread::yield();
    for (int i = 0; i < 100; ++i) display_->Wake();  // many wake-ups, one queued
  });
  waiting.store(true);
  Event event;
  const uint64_t start = display_->NowMs();
  bool gotEvent = display_->WaitEvent(event, -1);
  waker.join();
  EXPECT_FALSE(gotEvent);
  EXPECT_LT(display_->NowMs() - start, 20000u) << "the wake-up did not arrive";
  // Draining what is left: wake-ups were merged, so at most one more is queued.
  int wakes = 0;
  while (!display_->WaitEvent(event, 0) && wakes < 10) {
    ++wakes;
    Event probe;
    if (!display_->WaitEvent(probe, 50)) break;
  }
  EXPECT_LE(wakes, 1);
}

// With a window shown the loop waits on the X connection and a wake-up of its own, which
// must end the wait as SDL's did.
TEST_F(SdlDisplayTest, WakeFromAnotherThreadEndsAWaitOnTheXConnection) {
  Shown main = Make({100, 80, 300, 230}, kRed);
  Event event;
  while (display_->WaitEvent(event, 100)) {}
  for (int round = 0; round < 5; ++round) {
    std::thread waker([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      display_->Wake();
    });
    const uint64_t start = display_->NowMs();
    EXPECT_FALSE(display_->WaitEvent(event, 10000));
    const uint64_t waited = display_->NowMs() - start;
    waker.join();
    EXPECT_LT(waited, 5000u) << "the wake-up did not arrive";
  }
}

// SDL wakes a waiting loop by sending an X event to one of its windows. A wait that timed out
// can leave that window chosen; when it is destroyed next (a popup menu that closed), the
// next wake-up from another thread goes to a window that no longer exists, which Xlib's
// default error handler answers by ending the process.
TEST_F(SdlDisplayTest, WakeAfterThePopupItWouldGoToWasDestroyed) {
  Shown main = Make({100, 80, 300, 230}, kRed);
  for (int round = 0; round < 40; ++round) {
    Shown popup = Make({150, 120, 250, 180}, kGreen, FrameKind::Popup, main.id);
    Event event;
    for (int wait = 1; wait <= 3; ++wait) display_->WaitEvent(event, wait);
    display_->DestroySurface(popup.id);
    made_.erase(std::find(made_.begin(), made_.end(), popup.id));
    std::thread waker([] { display_->Wake(); });
    waker.join();
    Pump(20);
  }
  SUCCEED() << "the process is still here";
}

}  // namespace
