/*
 * Checks the choice of cameras and the way their frames travel to the main thread. Temporary
 * folders stand in for the device folder to test which entries count as video nodes, and made-up
 * node paths test which way a camera faces. Environment variables then select between real,
 * synthetic and picture cameras, with the log checked for complaints. A relay is fed from a second
 * thread to show that old frames are dropped, and a last test uses a real camera where there is
 * one.
 */
#include "kit/media/V4l2CaptureDevice.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ScopedEnv.h"
#include "SourceTree.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/RunLoop.h"
#include "kit/media/LatestFrameRelay.h"
#include "kit/media/PictureCaptureDevice.h"
#include "kit/media/SyntheticCaptureDevice.h"

namespace kit {
namespace {

// An empty folder for one test, deleted with the object. The process id and test name in its path
// keep tests and parallel runs apart.
struct TempFolder {
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("filmframe-v4l2-" + std::to_string(::getpid()) + "-" +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
  TempFolder() { std::filesystem::create_directories(path); }
  ~TempFolder() {
    // With an error code remove_all reports failure instead of throwing; an exception leaving a
    // destructor would end the program.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string touch(const std::string& name) const {
    std::ofstream(path / name) << "not a camera";
    return (path / name).string();
  }
};

// One letter per device in list order, so "FB" means the first faces front and the second back.
// Any position other than Back counts as F.
std::string positionsOf(const std::vector<CaptureDevicePtr>& devices) {
  std::string out;
  for (const auto& d : devices) out += d->position() == CaptureDevicePosition::Back ? 'B' : 'F';
  return out;
}

TEST(V4l2CaptureDeviceTest, NodesAreTheVideoEntriesInNumberOrderAndOnlyRealCapturesCount) {
  TempFolder dev;
  // Just the first three names are "video" followed by digits alone. Sorted as text video10 would
  // come before video2, so the expected list also proves the order is by number.
  for (const char* name : {"video10", "video2", "video0", "video", "videox1", "video-1", "video2.bak", "media0"}) {
    dev.touch(name);
  }
  // A directory is listed as well: candidates are chosen by name, and what lies behind the name is
  // tested later by captureNodes.
  std::filesystem::create_directory(dev.path / "video3");
  const std::vector<std::string> expected = {(dev.path / "video0").string(), (dev.path / "video2").string(),
                                             (dev.path / "video3").string(), (dev.path / "video10").string()};
  EXPECT_EQ(V4l2CaptureDevice::nodeCandidates(dev.path), expected);
  // Files and folders with a camera's name are asked and refused, without harm.
  EXPECT_TRUE(V4l2CaptureDevice::captureNodes(dev.path).empty());
  // A folder that does not exist gives an empty list, not an exception.
  EXPECT_TRUE(V4l2CaptureDevice::captureNodes(dev.path / "missing").empty());
}

TEST(V4l2CaptureDeviceTest, NodesFaceFrontUnlessTheBackCameraVariableNamesOne) {
  const std::vector<std::string> nodes = {"/dev/video0", "/dev/video2"};
  struct Case {
    std::string back;
    std::string positions;
    bool logged;
  };
  // A node may be named by its last part or its full path. "/other/video2" matches neither way,
  // although its last part does, and a name that matches nothing leaves all cameras facing front
  // and is logged. An empty name is no mistake and logs nothing.
  const Case cases[] = {
      {"", "FF", false},
      {"video2", "FB", false},
      {"/dev/video0", "BF", false},
      {"video7", "FF", true},
      {"/other/video2", "FF", true},
  };
  for (const auto& c : cases) {
    LogCapture log;
    const auto devices = V4l2CaptureDevice::devicesForNodes(nodes, c.back);
    EXPECT_EQ(positionsOf(devices), c.positions) << "back camera \"" << c.back << "\"";
    EXPECT_EQ(log.contains("FILMFRAME_BACK_CAMERA names no capture node"), c.logged) << c.back;
    for (const auto& d : devices) EXPECT_FALSE(d->hasFlash()) << "a webcam has no flash";
  }
  // With no nodes there are no devices, even when a back camera is named.
  EXPECT_TRUE(V4l2CaptureDevice::devicesForNodes({}, "video0").empty());
}

class CameraChoiceTest : public ::testing::Test {
 protected:
  // Drops the devices chosen under the test's variables, so that later tests do not inherit them.
  void TearDown() override { CaptureDevice::resetDevices(); }
  testsupport::ScopedEnv env;
};

TEST_F(CameraChoiceTest, TheCameraVariableChoosesTheBackend) {
  const std::string picture = (testsupport::sourcePath("tests/kit/media/fixtures") / "qr-url.png").string();
  // Counted up front because the expected results for the unset variable and for "v4l2" depend on
  // the machine running the test.
  const std::size_t machine = V4l2CaptureDevice::captureNodes().size();
  enum Kind { Synthetic, Picture, Machine };
  struct Case {
    // nullopt stands for a variable that is not set at all.
    std::optional<std::string> value;
    Kind kind;
    std::size_t count;
    // Text the log must contain; when empty, the log is not checked.
    std::string log;
  };
  const Case cases[] = {
      // Unset: the machine's cameras, else the synthetic pair.
      {std::nullopt, machine ? Machine : Synthetic, machine ? machine : 2, ""},
      {"synthetic", Synthetic, 2, ""},
      {"none", Synthetic, 0, ""},
      {"v4l2", Machine, machine, machine ? "" : "no video capture node"},
      {"pictures:" + picture, Picture, 1, ""},
      {"pictures:/missing.png", Picture, 0, "none of the pictures"},
      {"webcam", Synthetic, 2, "unknown FILMFRAME_CAMERA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.value_or("(unset)"));
    LogCapture log;
    env.set("FILMFRAME_CAMERA", c.value);
    env.set("FILMFRAME_BACK_CAMERA", std::nullopt);
    // Must follow the changes to the variables: the device list is chosen anew after a reset, and
    // without it a case could see the cameras of the one before.
    CaptureDevice::resetDevices();
    const auto devices = CaptureDevice::devices();
    ASSERT_EQ(devices.size(), c.count);
    for (const auto& d : devices) {
      EXPECT_FALSE(d->hasFlash()) << "no camera of this machine has a flash";
      // Looks at the concrete class, since counts alone cannot tell two synthetic cameras from two
      // real ones. Where the count is 0, as for "none", this loop does not run and the kind plays
      // no part.
      switch (c.kind) {
        case Synthetic: EXPECT_NE(dynamic_cast<SyntheticCaptureDevice*>(d.get()), nullptr); break;
        case Picture: EXPECT_NE(dynamic_cast<PictureCaptureDevice*>(d.get()), nullptr); break;
        case Machine: EXPECT_NE(dynamic_cast<V4l2CaptureDevice*>(d.get()), nullptr); break;
      }
    }
    if (c.count) {
      EXPECT_NE(CaptureDevice::defaultDevice(), nullptr) << "a camera facing front still serves as default";
    }
    if (!c.log.empty()) {
      EXPECT_TRUE(log.contains(c.log));
    }
  }
}

TEST(LatestFrameRelayTest, OnlyTheNewestFrameReachesTheMainThreadAndNoneAfterClosing) {
  RunLoop::main().reset();
  auto relay = std::make_shared<LatestFrameRelay>();
  std::vector<ImagePtr> seen;
  relay->open([&](const ImagePtr& frame) { seen.push_back(frame); });
  std::vector<ImagePtr> frames;
  // Six separate pictures: the first five are posted as a burst, the sixth is kept for the moment
  // of closing.
  for (int i = 0; i < 6; ++i) frames.push_back(Image::blank({4, 4}, Color::fromRGB(0x101010u * unsigned(i + 1))));

  // A capture thread outruns a busy main thread: five frames, one delivery, the last.
  std::thread([&] {
    // The join means all five posts are done before the main loop gets to run, so the outcome does
    // not depend on thread timing.
    for (int i = 0; i < 5; ++i) relay->post(frames[i]);
  }).join();
  // The newest frame can be read at once, before the main loop has delivered anything.
  EXPECT_EQ(relay->latest(), frames[4]);
  RunLoop::main().drain();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], frames[4]);

  relay->post(nullptr);  // nothing to show: ignored
  std::thread([&] { relay->post(frames[5]); }).join();
  // Closes after the post but before the drain, so the sixth frame is already on its way when the
  // relay shuts.
  relay->close();
  RunLoop::main().drain();
  EXPECT_EQ(seen.size(), 1u) << "a frame on its way when the source stopped is dropped";
  EXPECT_EQ(relay->latest(), nullptr) << "a stopped source's old frame is no still";
}

// The rest needs a camera; machines without one (CI) skip it.
TEST(V4l2CaptureDeviceTest, ARealCameraGivesLiveFramesAndAStill) {
  const auto nodes = V4l2CaptureDevice::captureNodes();
  if (nodes.empty()) GTEST_SKIP() << "no video capture node on this machine";
  RunLoop::main().reset();
  V4l2CaptureDevice camera(nodes.front(), CaptureDevicePosition::Front);
  auto source = camera.makeFrameSource();
  ImagePtr frame;
  source->setFrameHandler([&](const ImagePtr& f) { frame = f; });
  source->start();
  // Keeps the main loop running until a frame arrives, for ten seconds at most. The handler runs
  // within that loop, so the frame variable needs no lock.
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return frame != nullptr; }, std::chrono::seconds(10)));
  EXPECT_GT(frame->pixelWidth(), 0);
  ImagePtr still = camera.captureStill(2);
  ASSERT_NE(still, nullptr) << "the still comes from the running preview";
  // Equal widths fit a still taken from the same stream as the preview.
  EXPECT_EQ(still->pixelWidth(), frame->pixelWidth());
  source->stop();
  EXPECT_FALSE(source->isRunning());
  EXPECT_NE(camera.captureStill(1), nullptr) << "with the preview stopped the camera is opened for the still";
}

}  // namespace
}  // namespace kit
