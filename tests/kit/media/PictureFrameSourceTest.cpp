/*
 * Checks that a frame source made of still pictures hands them out in turn at a fixed interval,
 * and falls silent once stopped or freed. The fixture installs a manual clock and resets the main
 * run loop, so time passes only when a test advances it and no test really waits. Frames reach the
 * handlers while the loop is being advanced, which lets the tests count them exactly.
 */
#include "kit/media/PictureFrameSource.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "SourceTree.h"
#include "kit/foundation/Clock.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/RunLoop.h"

namespace kit {
namespace {

std::string fixture(const std::string& name) {
  return (testsupport::sourcePath("tests/kit/media/fixtures") / name).string();
}

class PictureFrameSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Clock::setCurrent(clock);
    RunLoop::main().reset();
  }
  void TearDown() override {
    // The loop is emptied while the manual clock is still installed, so nothing scheduled in a
    // test outlives its clock.
    RunLoop::main().reset();
    Clock::setCurrent(nullptr);
  }
  void advance(Clock::Duration d) { RunLoop::main().advance(d); }

  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
};

TEST_F(PictureFrameSourceTest, PlaysItsPicturesInTurnOnTheClockUntilStopped) {
  LogCapture log;
  auto source = PictureFrameSource::fromFiles({fixture("qr-url.png"), fixture("missing.png"), fixture("qr-text.png")});
  ASSERT_EQ(source->pictures().size(), 2u) << "the unreadable file is left out";
  EXPECT_TRUE(log.contains("missing.png"));

  std::vector<ImagePtr> seen;
  source->setFrameHandler([&](const ImagePtr& frame) { seen.push_back(frame); });
  source->start();
  // If this scheduled a second timer, the count of three below would be too high.
  source->start();  // a second start changes nothing
  advance(PictureFrameSource::kDefaultInterval / 2);
  EXPECT_TRUE(seen.empty()) << "the first frame comes one interval after the start";
  // Half an interval has passed already, so this brings the total to three intervals and thus
  // three frames: first picture, second, first again.
  advance(PictureFrameSource::kDefaultInterval / 2 + 2 * PictureFrameSource::kDefaultInterval);
  ASSERT_EQ(seen.size(), 3u);
  // These compare pointers: the handler gets the very picture objects the source holds, not
  // copies.
  EXPECT_EQ(seen[0], source->pictures()[0]);
  EXPECT_EQ(seen[1], source->pictures()[1]);
  EXPECT_EQ(seen[2], source->pictures()[0]) << "round again after the last";

  source->stop();
  EXPECT_FALSE(source->isRunning());
  advance(10 * PictureFrameSource::kDefaultInterval);
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(PictureFrameSourceTest, ASourceFreedWhileRunningDeliversNothingMore) {
  int frames = 0;
  auto source = std::make_shared<PictureFrameSource>(std::vector<ImagePtr>{Image::blank({4, 4}, Color::white())});
  source->setFrameHandler([&](const ImagePtr&) { ++frames; });
  source->start();
  advance(PictureFrameSource::kDefaultInterval);
  EXPECT_EQ(frames, 1);
  // Drops the test's own reference, without calling stop. If a pending timer kept the source
  // alive, the ten intervals below would raise the count from 1 to 11.
  source.reset();
  advance(10 * PictureFrameSource::kDefaultInterval);
  EXPECT_EQ(frames, 1);
}

}  // namespace
}  // namespace kit
