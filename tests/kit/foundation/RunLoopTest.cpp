/*
 * Exercises timers, dispatch queues and notifications together with the main run loop. The timer
 * tests replace the clock with a manual one and move time through RunLoop::advance, so they depend
 * on no real delays. The queue tests use real threads, and before reading results they wait with
 * sync on a serial queue or by running the main loop until a flag is set. The notification tests
 * cover lifetime and removal, first with direct delivery and then with delivery through a queue.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kit/foundation/Clock.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Timer.h"

using namespace std::chrono_literals;

namespace {

// Gives each test a fresh manual clock and a reset main loop, and puts the default clock back
// afterwards so that later tests are not left in stopped time.
class ManualTime : public ::testing::Test {
 protected:
  void SetUp() override {
    clock = std::make_shared<kit::ManualClock>();
    kit::Clock::setCurrent(clock);
    kit::RunLoop::main().reset();
  }
  void TearDown() override {
    kit::RunLoop::main().reset();
    kit::Clock::setCurrent(nullptr);
  }
  std::shared_ptr<kit::ManualClock> clock;
};

}  // namespace

TEST_F(ManualTime, AfterFiresOnlyWhenTheClockReachesTheDelay) {
  int fired = 0;
  kit::DispatchQueue::main()->after(2s, [&] { ++fired; });
  kit::RunLoop::main().advance(1999ms);
  EXPECT_EQ(fired, 0);
  kit::RunLoop::main().advance(1ms);
  EXPECT_EQ(fired, 1);
}

TEST_F(ManualTime, RepeatingTimerFiresOncePerIntervalAndStopsWhenInvalidated) {
  int fired = 0;
  // The timer is invalidated from inside its own callback, at the third of the ten firings that 10
  // seconds would allow.
  auto timer = kit::Timer::scheduled(1s, true, [&](kit::Timer& t) {
    if (++fired == 3) t.invalidate();
  });
  kit::RunLoop::main().advance(10s);
  EXPECT_EQ(fired, 3);
  EXPECT_FALSE(timer->isValid());
}

TEST_F(ManualTime, ParkedTimerFiresAtOnceWhenResumedAndThenKeepsItsInterval) {
  std::vector<kit::Clock::TimePoint> firings;
  auto timer = kit::Timer::scheduled(5s, true, [&](kit::Timer&) { firings.push_back(clock->now()); });
  // Without this the timer would have fired at 5, 10, 15 and 20 seconds of the next advance.
  timer->setFireDate(kit::Timer::distantFuture());
  kit::RunLoop::main().advance(20s);
  EXPECT_TRUE(firings.empty());
  const auto resumed = clock->now();
  timer->setFireDate(resumed);
  // Counted from the resume, the firings fall at 0, 5 and 10 seconds; the next would be at 15,
  // beyond the 11 advanced.
  kit::RunLoop::main().advance(11s);
  ASSERT_EQ(firings.size(), 3u);
  EXPECT_EQ(firings[0], resumed);
  EXPECT_EQ(firings[1], resumed + 5s);
  EXPECT_EQ(firings[2], resumed + 10s);
  timer->invalidate();
}

TEST_F(ManualTime, OneShotTimerReleasesItselfAfterFiring) {
  // The inner scope drops the test's own reference, so afterwards the weak pointer shows whether
  // anything else still holds the timer.
  std::weak_ptr<kit::Timer> weak;
  {
    auto timer = kit::Timer::scheduled(1s, false, [](kit::Timer&) {});
    weak = timer;
  }
  EXPECT_FALSE(weak.expired());  // armed: the run loop keeps it
  kit::RunLoop::main().advance(1s);
  EXPECT_TRUE(weak.expired());
}

TEST(DispatchQueue, SerialQueueRunsTasksOneAtATimeInOrder) {
  auto queue = kit::DispatchQueue::serial("test.serial.order");
  // Asking for the same label again gives the same queue, not a second one that could run beside
  // it.
  EXPECT_EQ(queue, kit::DispatchQueue::serial("test.serial.order"));
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  std::mutex m;
  std::vector<int> order;
  // Posted from several threads at once; each thread's tasks must keep their order.
  std::vector<std::thread> posters;
  for (int t = 0; t < 4; ++t) {
    posters.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        // The value is computed and copied when the task is posted, since i has moved on or gone
        // by the time it runs. It encodes the poster and its count: 2005 is task 5 of thread 2.
        queue->async([&, value = t * 1000 + i] {
          // fetch_add returns the count before adding, so anything but 0 means another task was
          // still inside.
          if (running.fetch_add(1) != 0) overlapped = true;
          EXPECT_EQ(kit::DispatchQueue::currentLabel(), "test.serial.order");
          {
            std::lock_guard lock(m);
            order.push_back(value);
          }
          running.fetch_sub(1);
        });
      }
    });
  }
  for (auto& p : posters) p.join();
  // Once the posters have joined, every task is queued, and a sync on a serial queue returns only
  // after all of them have run. The checks below rely on that.
  queue->sync([] {});
  EXPECT_FALSE(overlapped);
  ASSERT_EQ(order.size(), 800u);
  std::vector<int> last(4, -1);
  for (int v : order) {
    // Tasks of different threads may interleave freely; only the numbers within one thread have to
    // rise.
    EXPECT_GT(v % 1000, last[v / 1000]);
    last[v / 1000] = v % 1000;
  }
}

TEST(DispatchQueue, WorkHandedBackToTheMainQueueRunsOnTheMainThread) {
  kit::RunLoop::main().reset();
  std::atomic<bool> onMain{false};
  // A plain bool is enough because it is written and read on the main thread only.
  bool done = false;
  kit::DispatchQueue::global()->async([&] {
    kit::DispatchQueue::main()->async([&] {
      onMain = kit::RunLoop::main().isCurrentThread() && kit::DispatchQueue::main()->isCurrent();
      done = true;
    });
  });
  // The main thread has to keep running its loop here. Blocking it would keep the inner task from
  // ever running, and the wait ends after 5 seconds in any case.
  EXPECT_TRUE(kit::RunLoop::main().runUntil([&] { return done; }, 5s));
  EXPECT_TRUE(onMain);
}

TEST(NotificationCenter, ObserverTiedToAnOwnerIsNotCalledOnceTheOwnerIsGone) {
  auto& center = kit::NotificationCenter::defaultCenter();
  auto owner = std::make_shared<int>(1);
  int calls = 0;
  center.addObserver(std::weak_ptr<void>(owner), "test.note", [&](const kit::Notification& n) {
    ++calls;
    ASSERT_NE(n.get<std::string>("Key"), nullptr);
    EXPECT_EQ(*n.get<std::string>("Key"), "v");
    // Asking for a stored value as another type gives null, not a conversion.
    EXPECT_EQ(n.get<int>("Key"), nullptr);
  });
  // The value is wrapped as std::string because the observer asks for exactly that type.
  center.post("test.note", nullptr, {{"Key", std::string("v")}});
  owner.reset();
  center.post("test.note", nullptr, {{"Key", std::string("v")}});
  EXPECT_EQ(calls, 1);
  // The observer of the dead owner is not just skipped but no longer counted.
  EXPECT_EQ(center.observerCount("test.note"), 0u);
}

TEST(NotificationCenter, ObserversHearTheirNameOnlyAndRemovedOnesAreNeverCalled) {
  kit::NotificationCenter center;
  std::vector<std::string> heard;
  const auto a = center.addObserver("note.a", [&](const kit::Notification& n) { heard.push_back("a:" + n.name); });
  center.addObserver("note.b", [&](const kit::Notification& n) { heard.push_back("b:" + n.name); });
  center.post("note.a");
  center.post("note.c");
  EXPECT_EQ(heard, std::vector<std::string>{"a:note.a"});

  heard.clear();
  center.removeObserver(a);
  center.post("note.a");
  center.post("note.b");
  EXPECT_EQ(heard, std::vector<std::string>{"b:note.b"});

  // An observer that removes a later one during the same post: the later one is gone already.
  heard.clear();
  // The first observer captures this variable by reference, so it sees the token assigned further
  // down, before the post.
  kit::NotificationCenter::Token later = 0;
  center.addObserver("note.d", [&](const kit::Notification&) {
    heard.push_back("first");
    center.removeObserver(later);
  });
  later = center.addObserver("note.d", [&](const kit::Notification&) { heard.push_back("later"); });
  center.post("note.d");
  EXPECT_EQ(heard, std::vector<std::string>{"first"});

  // Removal by owner takes every observer of that owner and no other.
  heard.clear();
  auto owner = std::make_shared<int>(0);
  center.addObserver(std::weak_ptr<void>(owner), "note.e", [&](const kit::Notification&) { heard.push_back("owned1"); });
  center.addObserver(std::weak_ptr<void>(owner), "note.e", [&](const kit::Notification&) { heard.push_back("owned2"); });
  center.addObserver("note.e", [&](const kit::Notification&) { heard.push_back("free"); });
  // The owner is identified by its address and is still alive here, so this tests explicit removal
  // and not expiry.
  center.removeObservers(owner.get());
  center.post("note.e");
  EXPECT_EQ(heard, std::vector<std::string>{"free"});
}

TEST(NotificationCenter, QueuedDeliveryRunsOnTheQueueUnlessRemovedBeforeItsTurn) {
  kit::NotificationCenter center;
  auto queue = kit::DispatchQueue::serial("test.notes.queue");
  std::atomic<int> kept{0};
  std::atomic<int> removed{0};
  std::atomic<bool> onQueue{true};
  center.addObserver("note.q", [&](const kit::Notification&) {
    ++kept;
    if (kit::DispatchQueue::currentLabel() != "test.notes.queue") onQueue = false;
  }, queue);
  const auto gone = center.addObserver("note.q", [&](const kit::Notification&) { ++removed; }, queue);

  // Hold the queue so that both deliveries wait while one observer is removed.
  std::promise<void> release;
  // A shared future can be copied, so the task that captures it can be copied too.
  auto held = release.get_future().share();
  queue->async([held] { held.wait(); });
  center.post("note.q");
  // Both deliveries are already waiting behind the held task at this point, so removal has to be
  // checked when a delivery runs, not just when it is posted.
  center.removeObserver(gone);
  release.set_value();
  // Waits until the held task and the deliveries behind it are done; only then are the counters
  // final.
  queue->sync([] {});
  EXPECT_EQ(kept, 1);
  EXPECT_TRUE(onQueue);
  EXPECT_EQ(removed, 0);
}
