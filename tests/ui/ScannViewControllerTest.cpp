/*
 * Checks the code scanner screen and its overlay: pictures serve as camera frames, time is
 * advanced by the tests, and a scan ends in an opened link or an alert. The fixture pushes a
 * scanner and replaces the application's link opener with one that records addresses. A frame with
 * a code stops the reader; a web address goes to the opener, other text to an alert, and reading
 * restarts after the alert or an error message is gone. Later tests check the address rule alone,
 * and the overlay's drawing and sweep without a scanner.
 */
#include "ui/scan/ScannViewController.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../kit/ui/UiTestSupport.h"
#include "ScreenTestSupport.h"
#include "ScopedEnv.h"
#include "SourceTree.h"
#include "kit/foundation/RunLoop.h"
#include "kit/media/CaptureDevice.h"
#include "kit/media/PictureCaptureDevice.h"
#include "kit/media/PictureFrameSource.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/Renderer.h"
#include "kit/ui/ScreenChecker.h"
#include "kit/ui/StatusOverlay.h"

namespace {

namespace fs = std::filesystem;

std::string fixture(const std::string& name) {
  return (testsupport::sourcePath("tests/kit/media/fixtures") / name).string();
}

constexpr double kFrameSeconds = 0.1;  // PictureFrameSource's default interval

class ScannViewControllerTest : public screentest::ScreenTest<BaseViewController> {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // Returning true tells the screen that the link was opened, so no error message follows, and
    // no browser is started.
    kit::Application::sharedApplication().setUrlOpener([this](const std::string& url) {
      opened.push_back(url);
      return true;
    });
    screen = std::make_shared<ScannViewController>();
    navigation->pushViewController(screen, false);
    advance(1);
  }
  void TearDown() override {
    // The application object is shared, and the opener captures this fixture, so it must be
    // removed before the fixture goes.
    kit::Application::sharedApplication().setUrlOpener({});
    screen.reset();
    ScreenTest::TearDown();
  }

  // Points the reader's camera at these pictures.
  void show(const std::vector<std::string>& files) {
    source = kit::PictureFrameSource::fromFiles(files);
    // A failed ASSERT leaves show() before the source is set, but the calling test goes on.
    ASSERT_EQ(source->pictures().size(), files.size());
    screen->readerView()->setFrameSource(source);
  }

  std::shared_ptr<ScannViewController> screen;
  std::shared_ptr<kit::PictureFrameSource> source;
  std::vector<std::string> opened;
};

TEST_F(ScannViewControllerTest, BuildsTheReaderBelowTheBarWithTheOverlayAndStartsReading) {
  EXPECT_EQ(screen->navTitleLabel()->text(), "二维码扫描");
  const auto& reader = screen->readerView();
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->convertRect(reader->bounds(), nullptr), kit::Rect(0, 64, 375, 603)) << "the screen below the bar";
  EXPECT_EQ(reader->superview(), screen->view());
  EXPECT_EQ(screen->scanningView()->superview(), reader);
  EXPECT_EQ(screen->scanningView()->frame(), kit::Rect(0, 0, 375, 603));
  EXPECT_EQ(reader->torchMode(), kit::BarcodeReaderView::TorchMode::Off);
  EXPECT_TRUE(reader->isScanning());

  // The crop comes from the window as the overlay made it (top 30), not from where drawing puts it.
  const kit::Rect crop = reader->scanCrop();
  // Crop fractions swap the axes: x is the window's top 30 over the height 603, y its left 55 over
  // the width 375. The extents match the far edges, 30 + 265 = 295 and 55 + 265 = 320.
  EXPECT_NEAR(crop.x(), 30.0 / 603, 1e-9);
  EXPECT_NEAR(crop.y(), 55.0 / 375, 1e-9);
  EXPECT_NEAR(crop.width(), 295.0 / 603, 1e-9);
  EXPECT_NEAR(crop.height(), 320.0 / 375, 1e-9);
}

TEST_F(ScannViewControllerTest, WebAddressesAreOpenedAndEverythingElseIsShownWhileReadingGoesOn) {
  struct Case {
    const char* file;
    const char* text;
    bool opens;
  };
  const std::vector<Case> cases{
      {"qr-url.png", "https://example.com/films/42?from=scan", true},
      // Handed on as one argument exactly as read: nothing in it is ever run.
      {"qr-http-url.png", "http://127.0.0.1:8960/page?a=1&b=$(reboot)`id`;x", true},
      {"qr-text.png", "帧趣坊 电影", false},
      {"qr-file-url.png", "file:///etc/passwd", false},
      // UTF-8 codes read as written, not as the character set zbar would guess for them.
      {"qr-url-zh.png", "https://example.com/电影", true},
      {"qr-zh.png", "电影", false},
      {"qr-cafe.png", "café", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    opened.clear();
    show({fixture(c.file)});
    // The case before left the reader stopped, so each one starts it again; one frame interval is
    // then enough for the code to be read.
    screen->readerView()->start();
    advance(kFrameSeconds);

    EXPECT_FALSE(screen->readerView()->isScanning()) << "reading pauses on the first code";
    EXPECT_EQ(navigation->topViewController(), screen) << "the screen stays";
    if (c.opens) {
      EXPECT_EQ(opened, std::vector<std::string>{c.text});
      EXPECT_FALSE(kit::AlertView::visibleAlert());
      continue;
    }
    EXPECT_TRUE(opened.empty());
    auto alert = kit::AlertView::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), c.text);
    // Still paused while the alert is up, however many frames go by.
    advance(5 * kFrameSeconds);
    EXPECT_EQ(kit::AlertView::visibleAlerts().size(), 1u);

    alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
    EXPECT_FALSE(kit::AlertView::visibleAlert());
    EXPECT_FALSE(screen->readerView()->isScanning()) << "a moment to move the phone first";
    // The phone moved off the code meanwhile.
    source = std::make_shared<kit::PictureFrameSource>(
        std::vector<kit::ImagePtr>{kit::Image::blank({60, 60}, kit::Color::white())});
    // Set before the pause ends; the old picture would be read again and bring a second alert.
    screen->readerView()->setFrameSource(source);
    advance(ScannViewController::kRereadPause + kFrameSeconds);
    EXPECT_TRUE(screen->readerView()->isScanning()) << "reading resumes once the text was seen";
    EXPECT_FALSE(kit::AlertView::visibleAlert());
    // Stops the blank frames so that the next case begins with a stopped reader, as after a link.
    screen->readerView()->stop();
  }
}

TEST_F(ScannViewControllerTest, ReadsWhatTheBackCameraSees) {
  // The machine's cameras are chosen again for the tests after this one.
  struct CamerasBack {
    // The device list is global; a destructor resets it also when an ASSERT returns early.
    ~CamerasBack() { kit::CaptureDevice::resetDevices(); }
  } camerasBack;
  auto url = kit::Image::fromFile(fixture("qr-url.png"));
  auto text = kit::Image::fromFile(fixture("qr-text.png"));
  ASSERT_TRUE(url && text);
  struct Case {
    const char* name;
    std::vector<kit::CaptureDevicePtr> cameras;
  };
  // In the second case the front camera comes first and shows plain text, so picking it would give
  // an alert and no opened link.
  const std::vector<Case> cases = {
      {"a pictures camera", {std::make_shared<kit::PictureCaptureDevice>(std::vector<kit::ImagePtr>{url})}},
      {"the back one of two",
       {std::make_shared<kit::PictureCaptureDevice>(std::vector<kit::ImagePtr>{text}, kit::CaptureDevicePosition::Front),
        std::make_shared<kit::PictureCaptureDevice>(std::vector<kit::ImagePtr>{url})}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the scanner is made: this test gives the reader no frame source, so it has to
    // find its camera among these devices.
    kit::CaptureDevice::setDevices(c.cameras);
    opened.clear();
    auto scanner = std::make_shared<ScannViewController>();
    navigation->pushViewController(scanner, false);
    advance(3 * kFrameSeconds);
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/films/42?from=scan"});
    EXPECT_FALSE(kit::AlertView::visibleAlert());
    // The first code stopped the reader, so without this start the last check would hold even if
    // popping did nothing.
    scanner->readerView()->start();  // as after the person came back from the opened page
    navigation->popViewControllerAnimated(false);
    advance(kFrameSeconds);
    EXPECT_FALSE(scanner->readerView()->isScanning()) << "the camera goes with the screen";
  }
}

// A camera held on a code that is no web address: "确定" does not bring its alert straight back.
// For a moment nothing is read, and the back button takes the person's tap; a person who stays
// sees the code read again after it.
TEST_F(ScannViewControllerTest, AfterItsAlertACodeStillInViewWaitsAMomentAndBackIsReachable) {
  struct CamerasBack {
    ~CamerasBack() { kit::CaptureDevice::resetDevices(); }
  } camerasBack;
  auto text = kit::Image::fromFile(fixture("qr-text.png"));
  ASSERT_TRUE(text);
  for (const bool goBack : {true, false}) {
    SCOPED_TRACE(goBack ? "going back" : "staying");
    kit::CaptureDevice::setDevices({std::make_shared<kit::PictureCaptureDevice>(std::vector<kit::ImagePtr>{text})});
    auto scanner = std::make_shared<ScannViewController>();
    navigation->pushViewController(scanner, false);
    advance(3 * kFrameSeconds);
    auto alert = kit::AlertView::visibleAlert();
    ASSERT_TRUE(alert);
    alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
    // Half of the pause is within the quiet time; the second half and two frames below pass its
    // end.
    advance(ScannViewController::kRereadPause / 2);
    EXPECT_FALSE(kit::AlertView::visibleAlert()) << "the code is not read again at once";
    if (goBack) {
      tap(*scanner->leftBtn());
      advance(1);
      EXPECT_EQ(navigation->topViewController(), screen) << "the back button took the tap";
      continue;
    }
    advance(ScannViewController::kRereadPause / 2 + 2 * kFrameSeconds);
    alert = kit::AlertView::visibleAlert();
    ASSERT_TRUE(alert) << "read again after the moment";
    EXPECT_EQ(alert->message(), "帧趣坊 电影");
    alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
    navigation->popViewControllerAnimated(false);
    advance(1);
  }
}

// On a machine where nothing opens a link (no xdg-open, or one that fails to find a browser), a
// scanned link must not leave the screen sitting still: the person reads why, and the scanner
// reads again afterwards.
TEST_F(ScannViewControllerTest, ALinkNothingOpensIsReportedAndReadingGoesOn) {
  const fs::path bin = fs::temp_directory_path() / ("filmframe-opener-" + std::to_string(::getpid()));
  fs::create_directories(bin);
  struct RemoveBin {
    fs::path path;
    // Removes the directory on every way out of the test, a failed ASSERT included.
    ~RemoveBin() { fs::remove_all(path); }
  } removeBin{bin};
  kit::Application::sharedApplication().setUrlOpener({});  // the desktop's own opener
  const auto errorInSight = [&] {
    for (const auto& view : kit::ScreenChecker(window).viewsInSight()) {
      if (kit::ScreenChecker::shownText(*view) == ScannViewController::kLinkNotOpenedText) return true;
    }
    return false;
  };
  for (const char* opener : {"none", "failing"}) {
    SCOPED_TRACE(opener);
    // Clears the script of an earlier pass; removing a missing file is not an error, so "none"
    // meets an empty directory.
    fs::remove(bin / "xdg-open");
    if (std::string(opener) == "failing") {
      // The temporary stream closes at the end of the statement, so the script is fully written
      // before it is made executable and run.
      std::ofstream(bin / "xdg-open") << "#!/bin/sh\nexit 4\n";
      fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    }
    testsupport::ScopedEnv env;
    // PATH holds this directory alone, which hides an xdg-open installed on the machine. The
    // script still runs, as /bin/sh is named by its full path.
    env.set("PATH", bin.string());
    show({fixture("qr-url.png")});
    screen->readerView()->start();
    advance(kFrameSeconds);
    // A failing opener is known to have failed only once it has ended, so the message is awaited
    // for up to ten seconds.
    ASSERT_TRUE(kit::RunLoop::main().runUntil(errorInSight, std::chrono::seconds(10)));
    EXPECT_EQ(kit::StatusOverlay::style(), kit::StatusOverlay::Style::Error);
    EXPECT_FALSE(screen->readerView()->isScanning()) << "no second read behind the message";
    EXPECT_EQ(navigation->topViewController(), screen);

    // The person turns the phone away while the message shows.
    screen->readerView()->setFrameSource(std::make_shared<kit::PictureFrameSource>(
        std::vector<kit::ImagePtr>{kit::Image::blank({60, 60}, kit::Color::white())}));
    // The message shows for a time that depends on its text; one second more takes in its removal
    // and the restart of reading.
    advance(kit::StatusOverlay::displayDurationForString(ScannViewController::kLinkNotOpenedText) + 1);
    EXPECT_FALSE(errorInSight());
    EXPECT_TRUE(screen->readerView()->isScanning()) << "the scanner is of use again";
    screen->readerView()->stop();
  }
}

TEST_F(ScannViewControllerTest, FramesWithoutACodeKeepItReadingAndOnlyTheFirstCodeCounts) {
  auto blank = kit::Image::blank({60, 60}, kit::Color::white());
  auto url = kit::Image::fromFile(fixture("qr-url.png"));
  auto text = kit::Image::fromFile(fixture("qr-text.png"));
  ASSERT_TRUE(url && text);
  // At one picture per 0.1 s, the two blanks pass in the first 0.2 s and the link arrives in the
  // third step.
  source = std::make_shared<kit::PictureFrameSource>(std::vector<kit::ImagePtr>{blank, blank, url, text});
  screen->readerView()->setFrameSource(source);

  advance(2 * kFrameSeconds);
  EXPECT_TRUE(screen->readerView()->isScanning());
  EXPECT_TRUE(opened.empty());
  advance(kFrameSeconds);
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/films/42?from=scan"});
  // The text picture comes right after the link; reading it would raise an alert.
  advance(10 * kFrameSeconds);
  EXPECT_EQ(opened.size(), 1u) << "stopped after the first code";
  EXPECT_FALSE(kit::AlertView::visibleAlert());
}

TEST(ScannerWebAddress, OnlyHttpAndHttpsWithAHostAndNoSpaces) {
  struct Case {
    const char* text;
    bool web;
  };
  // The scheme is matched without regard to case and must open the text, a host must follow, and a
  // space or newline later on rules the text out.
  for (const auto& c : std::vector<Case>{{"https://example.com", true},
                                         {"HTTP://EXAMPLE.COM/a?b=c", true},
                                         {"http://", false},
                                         {"https:///etc/passwd", false},
                                         {"file:///etc/passwd", false},
                                         {"javascript:alert(1)", false},
                                         {"-https://example.com", false},
                                         {"https://example.com/a b", false},
                                         {"https://example.com/\n--help", false},
                                         {"example.com", false},
                                         {"", false}}) {
    EXPECT_EQ(ScannViewController::isWebAddress(c.text), c.web) << c.text;
  }
}

class XHScanningViewTest : public uitest::UiTest {};

TEST_F(XHScanningViewTest, WindowHintAndLineAsMadeAndAsDrawn) {
  auto overlay = std::make_shared<XHScanningView>(kit::Rect(0, 0, 375, 603));
  EXPECT_EQ(overlay->clearRect(), kit::Rect(55, 30, 265, 265));
  // The line is 3 high and ends on the bottom edge of the window as drawn: 90 + 265 - 3 = 352.
  EXPECT_EQ(overlay->scanningImageView()->frame(), kit::Rect(55, 352, 265, 3)) << "the sweep's end";
  EXPECT_EQ(overlay->QRCodeTipLabel()->frame(), kit::Rect(10, 325, 355, 20));
  EXPECT_EQ(overlay->QRCodeTipLabel()->text(), "将二维码放入框内，即可自动扫描");
  EXPECT_FALSE(overlay->myQRCodeButton());

  // Over a red camera picture: the window shows it as it is, the veil darkens the rest.
  auto camera = std::make_shared<kit::View>(kit::Rect(0, 0, 375, 603));
  camera->setBackgroundColor(kit::Color(1, 0, 0, 1));
  camera->addSubview(overlay);
  // Drawing changes the overlay: the window and hint move down by 60 and the button is made, so
  // the checks below need this call first.
  auto picture = kit::renderToImage(*camera, 1);
  EXPECT_EQ(overlay->clearRect(), kit::Rect(55, 90, 265, 265));
  EXPECT_EQ(overlay->QRCodeTipLabel()->frame(), kit::Rect(10, 385, 355, 20));
  EXPECT_EQ(picture->pixel(187, 300), 0xFFFF0000u) << "inside the window";
  const std::uint32_t veiled = picture->pixel(20, 500);
  EXPECT_EQ(veiled >> 24, 0xFFu);
  EXPECT_NEAR(static_cast<int>((veiled >> 16) & 0xFF), 128, 2) << "outside: half dark";
  // Pure red has no blue, so blue here can only come from the outline; x 54 is one point left of
  // the window's 55.
  EXPECT_GT(picture->pixel(54, 200) & 0xFF, 0u) << "the white outline just left of the window";

  auto button = overlay->myQRCodeButton();
  ASSERT_TRUE(button) << "made on the first drawing";
  EXPECT_FALSE(button->superview()) << "but never shown";
  // Centred, (375 - 80) / 2 = 147.5, and directly below the hint, 385 + 20 = 405.
  EXPECT_EQ(button->frame(), kit::Rect(147.5, 405, 80, 20));

  overlay->transformScanningTypeWithStyle(1);
  kit::renderToImage(*camera, 1);
  EXPECT_EQ(overlay->clearRect(), kit::Rect(55, 90, 0, 0)) << "no window in any other style";
}

TEST_F(XHScanningViewTest, TheLineSweepsDownTheWindowEveryThreeSecondsForEver) {
  auto overlay = std::make_shared<XHScanningView>(kit::Rect(0, 0, 375, 603));
  const auto& line = overlay->scanningImageView();
  EXPECT_FALSE(line->isHidden());
  // frame() already holds the sweep's end at 352; presentationFrame() gives the place shown now,
  // which starts at 90.
  EXPECT_EQ(line->presentationFrame().y(), 90);
  for (int pass = 0; pass < 3; ++pass) {
    SCOPED_TRACE(pass);
    advance(1.5);
    // The sweep covers 352 - 90 = 262: after 1.5 of 3 s the line is at 221, after 2.9 s near
    // 343.3.
    EXPECT_NEAR(line->presentationFrame().y(), 90 + 262.0 / 2, 1e-6) << "linear: halfway at half time";
    advance(1.4);
    EXPECT_NEAR(line->presentationFrame().y(), 90 + 262.0 * 2.9 / 3, 1e-6);
    // Completes the three seconds, so the next pass starts again from the top with the same
    // expected places.
    advance(0.1);
  }
  EXPECT_TRUE(line->hasAnimations());
}

}  // namespace
