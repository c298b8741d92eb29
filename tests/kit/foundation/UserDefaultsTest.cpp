/*
 * Checks a key-value store kept on disk, mostly by writing through one UserDefaults and opening
 * the same path with another, so that the assertions see what was saved and not what was held in
 * memory. Damage is made on purpose: foreign or cut content under the store's name, a leftover
 * temporary, deleted data files, and a separate writer process killed while it saves. Several
 * tests use the same default file name, and some expect exact contents, so each test needs a
 * preferences directory without stores from another. Log captures are set up before a store is
 * opened, because opening is when damage is found and reported.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "kit/foundation/CborEnvelope.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/KeyedArchive.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/UserDefaults.h"
#include "writer/DefaultsWriterRounds.h"

// POSIX leaves it to the program to declare this. It goes to posix_spawn so that the writer runs
// with the same environment as the test.
extern char** environ;

namespace fs = std::filesystem;
using kit::Paths;
using kit::UserDefaults;
using kit::Value;

namespace {

// Only builds the path and creates nothing. Tests that leave the name out all get the same file.
fs::path storeFile(const std::string& name = "test.defaults") { return Paths::preferences() / name; }

// Compares the prefix with the file name alone, not with the directory part. The tests use it to
// count what a save or a recovery left behind, where an empty result often is the expected answer.
std::vector<fs::path> filesStartingWith(const fs::path& dir, const std::string& prefix) {
  std::vector<fs::path> found;
  for (const auto& entry : Paths::list(dir)) {
    if (entry.filename().string().starts_with(prefix)) found.push_back(entry);
  }
  return found;
}

// A process rewriting a store as fast as it can (writer/DefaultsWriter.cpp). It is started
// afresh, not forked from this process: a fork of a process with threads inherits every lock
// another thread held at that moment, with no thread left to release it.
class StoreWriter {
 public:
  // A failure here is not reported at once: pid_ stays -1, firstSaveDone then answers false, and
  // the test stops at its assertion.
  StoreWriter(const char* mode, const fs::path& file) {
    int written[2];
    // Close-on-exec keeps both original descriptors out of the writer. The copy that adddup2 makes
    // on standard output does not carry the flag, so it is the writer's only end of the pipe.
    if (::pipe2(written, O_CLOEXEC) != 0) return;
    std::string program = FILMFRAME_DEFAULTS_WRITER;
    // The argument array needs writable characters, so the texts are copied into locals that live
    // until posix_spawn has returned.
    std::string kind = mode;
    std::string path = file.string();
    char* argv[] = {program.data(), kind.data(), path.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, written[1], STDOUT_FILENO);
    // After a failed spawn the content of pid_ is unspecified, so it is set back to the value that
    // means no process.
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(written[1]);
    // With the write end closed in this process, the writer holds the last one. If it dies before
    // its first save, the pipe reports end of file and the wait ends early instead of running to
    // the limit.
    written_ = written[0];
  }
  StoreWriter(const StoreWriter&) = delete;
  StoreWriter& operator=(const StoreWriter&) = delete;
  // Also covers a test that stops at a failed assertion: the writer is ended and reaped before its
  // pipe closes. After an explicit kill() the call here does nothing.
  ~StoreWriter() {
    kill();
    if (written_ >= 0) ::close(written_);
  }

  // Waits for the writer's word that its first save is whole.
  bool firstSaveDone(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    if (pid_ < 0) return false;
    pollfd word{written_, POLLIN, 0};
    char byte = 0;
    // poll also returns 1 when the other end has closed, so the read decides: one byte means the
    // save is done, zero bytes mean the writer ended without a word. A timeout makes poll return 0
    // and gives false.
    return ::poll(&word, 1, static_cast<int>(limit.count())) == 1 && ::read(written_, &byte, 1) == 1;
  }

  // True when SIGKILL is what ended it.
  bool kill() {
    if (pid_ < 0) return false;
    ::kill(pid_, SIGKILL);
    int status = 0;
    // Signalling a writer that already exited by itself still succeeds until it is reaped, so only
    // the collected status shows what ended it.
    const bool reaped = ::waitpid(pid_, &status, 0) == pid_;
    // Once reaped, the number may be given to another process. Forgetting it keeps a second call,
    // such as the destructor's, from signalling a stranger.
    pid_ = -1;
    return reaped && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }

 private:
  // -1 stands for no process and must not reach ::kill, where it would address every process this
  // one may signal.
  pid_t pid_ = -1;
  int written_ = -1;
};

}  // namespace

TEST(UserDefaults, TypedValuesSurviveReopening) {
  const fs::path file = storeFile();
  // Holds a zero byte and bytes that are not valid UTF-8, so storage that treats data as text or
  // stops at a zero would fail.
  const kit::Bytes blob{0, 1, 0xfe, 0xff};
  {
    UserDefaults defaults(file);
    defaults.setBool("isLogin", true);
    defaults.setInteger("currentSound", 1200);
    defaults.setInteger("negative", -5);
    defaults.setDouble("scale", 0.5);
    defaults.setString("userid", "1024");
    defaults.setString("raw", "\xff\xfe");
    defaults.setData("blob", blob);
    defaults.setObject("lisiOrderArr", Value::array({"a", "b"}));
    defaults.setObject("address", Value{{"city", "北京市"}});
    EXPECT_TRUE(defaults.synchronize());
  }
  // The first object is gone by now, so these values can only come from the file.
  UserDefaults defaults(file);
  EXPECT_TRUE(defaults.boolForKey("isLogin"));
  EXPECT_EQ(defaults.integerForKey("currentSound"), 1200);
  EXPECT_EQ(defaults.integerForKey("negative"), -5);
  EXPECT_EQ(defaults.doubleForKey("scale"), 0.5);
  EXPECT_EQ(defaults.stringForKey("userid"), "1024");
  EXPECT_EQ(defaults.stringForKey("raw"), "\xff\xfe");
  EXPECT_EQ(defaults.dataForKey("blob"), blob);
  EXPECT_EQ(defaults.arrayForKey("lisiOrderArr"), Value::array({"a", "b"}));
  EXPECT_EQ(defaults.dictionaryForKey("address"), (Value{{"city", "北京市"}}));
  // One entry for each of the nine keys set above, so nothing of the store's own shows up among
  // the user's keys.
  EXPECT_EQ(defaults.dictionaryRepresentation().size(), 9u);
  // A key that is not set is left out of the answer instead of appearing with null.
  EXPECT_EQ(defaults.objectsForKeys({"userid", "absent", "currentSound"}), (Value{{"userid", "1024"}, {"currentSound", 1200}}));
}

TEST(UserDefaults, ReadsConvertBetweenTextsNumbersAndBoolsLikeThePlatform) {
  UserDefaults defaults(storeFile());
  defaults.setString("isConnectOpen", "YES");
  defaults.setString("count", "12");
  defaults.setString("price", "12.5 yuan");
  defaults.setInteger("integral", 120);
  defaults.setDouble("ratio", 3.0);
  defaults.setBool("flag", true);
  defaults.setObject("list", Value::array({1}));

  EXPECT_TRUE(defaults.boolForKey("isConnectOpen"));
  EXPECT_EQ(defaults.integerForKey("count"), 12);
  // The same text serves both readings: "12" is the integer 12, and true because it starts with a
  // digit other than zero.
  EXPECT_TRUE(defaults.boolForKey("count"));
  EXPECT_EQ(defaults.doubleForKey("price"), 12.5);
  // Reading stops where the number does: "12.5 yuan" gives 12.5 as a double and 12 as an integer.
  EXPECT_EQ(defaults.integerForKey("price"), 12);
  EXPECT_EQ(defaults.stringForKey("integral"), "120");
  EXPECT_EQ(defaults.stringForKey("ratio"), "3");
  EXPECT_EQ(defaults.stringForKey("flag"), "1");
  EXPECT_EQ(defaults.integerForKey("flag"), 1);

  // Other kinds and absent keys give the empty answers, never an exception.
  EXPECT_EQ(defaults.stringForKey("list"), std::nullopt);
  EXPECT_FALSE(defaults.boolForKey("list"));
  EXPECT_EQ(defaults.integerForKey("list"), 0);
  EXPECT_EQ(defaults.dataForKey("count"), std::nullopt);
  EXPECT_EQ(defaults.arrayForKey("count"), std::nullopt);
  EXPECT_EQ(defaults.dictionaryForKey("list"), std::nullopt);
  EXPECT_FALSE(defaults.boolForKey("networkStatus"));
  EXPECT_EQ(defaults.stringForKey("absent"), std::nullopt);
  EXPECT_TRUE(defaults.objectForKey("absent").is_null());
  EXPECT_FALSE(defaults.hasKey("absent"));

  // Setting null or removing takes the key away.
  defaults.setObject("count", Value());
  defaults.removeObjectForKey("integral");
  defaults.removeObjectForKey("never-set");
  EXPECT_FALSE(defaults.hasKey("count"));
  EXPECT_FALSE(defaults.hasKey("integral"));
  EXPECT_TRUE(defaults.hasKey("isConnectOpen"));

  // Changes made together apply in order.
  defaults.setObjects({{"a", 1}, {"b", 2}, {"a", Value()}, {"isConnectOpen", Value()}});
  // The batch names "a" twice, first with 1 and then with null, so the later removal wins. A batch
  // applied in another order, or one that kept the first entry, would leave the key there.
  EXPECT_FALSE(defaults.hasKey("a"));
  EXPECT_EQ(defaults.integerForKey("b"), 2);
  EXPECT_FALSE(defaults.hasKey("isConnectOpen"));
}

// The writer is still alive when the reader opens the file, so the save cannot be the work of its
// destructor.
TEST(UserDefaults, ChangesReachTheDiskWithoutSynchronize) {
  const fs::path file = storeFile();
  UserDefaults writer(file);
  for (int i = 0; i < 100; ++i) writer.setInteger("counter", i);
  writer.setString("last", "written");
  // Saving happens in the background. Without this wait the reader could open the file before the
  // last change is in it.
  kit::DispatchQueue::waitForBackgroundWork();
  UserDefaults reader(file);
  EXPECT_EQ(reader.integerForKey("counter"), 99);
  EXPECT_EQ(reader.stringForKey("last"), "written");
}

TEST(UserDefaults, StandardStoreLivesUnderTheHomeAndReopensFromDisk) {
  // Taken before FILMFRAME_HOME is changed, because the same path is needed further down to put
  // the variable back.
  const fs::path home = Paths::home();
  EXPECT_EQ(UserDefaults::standard().path(), home / "Library" / "Preferences" / "filmframe.defaults");
  UserDefaults::standard().setString("userid", "42");
  // Drops the shared instance, so the next standard() has to load the value from disk.
  UserDefaults::resetStandard();
  EXPECT_EQ(UserDefaults::standard().stringForKey("userid"), "42");

  // Another home gives another store once the standard one is reopened.
  const fs::path other = home / "other-home";
  setenv("FILMFRAME_HOME", other.c_str(), 1);
  UserDefaults::resetStandard();
  EXPECT_EQ(UserDefaults::standard().path(), other / "Library" / "Preferences" / "filmframe.defaults");
  EXPECT_FALSE(UserDefaults::standard().hasKey("userid"));
  // Restores the process-wide variable for whatever runs next. Reopening then shows that the first
  // store kept its value while the other home was in use.
  setenv("FILMFRAME_HOME", home.c_str(), 1);
  UserDefaults::resetStandard();
  EXPECT_EQ(UserDefaults::standard().stringForKey("userid"), "42");
}

TEST(UserDefaults, ConcurrentWritersAndReadersKeepEveryLastWrite) {
  const fs::path file = storeFile();
  constexpr int kThreads = 8;
  constexpr int kWrites = 300;
  {
    UserDefaults defaults(file);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      // All threads share the one store by reference, but t is copied, since the loop changes it
      // while the threads run.
      threads.emplace_back([&defaults, t] {
        const std::string key = "thread" + std::to_string(t);
        for (int i = 0; i < kWrites; ++i) {
          // Only one thread writes this key, so its last value must be 299. The "shared" key is
          // written by all of them, so no particular winner can be expected, only a whole value.
          defaults.setInteger(key, i);
          defaults.setString("shared", key);
          // Reads on every thread see whole values while others write.
          const auto shared = defaults.stringForKey("shared");
          EXPECT_TRUE(shared && shared->starts_with("thread"));
          // True for i = 0, 50, 100, 150, 200 and 250, so each thread forces six saves that
          // overlap with the changes of the others.
          if (i % 50 == 0) {
            EXPECT_TRUE(defaults.synchronize());
          }
        }
      });
    }
    // Every thread must have ended before the block closes, as they use the store that is
    // destroyed there.
    for (auto& thread : threads) thread.join();
    // No synchronize here: the destructor writes what is pending.
  }
  UserDefaults reopened(file);
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(reopened.integerForKey("thread" + std::to_string(t)), kWrites - 1) << t;
  }
  EXPECT_TRUE(reopened.stringForKey("shared")->starts_with("thread"));
  // Background work is finished first, so that a file still in use is not taken for a leftover.
  kit::DispatchQueue::waitForBackgroundWork();
  EXPECT_TRUE(filesStartingWith(file.parent_path(), ".").empty());
}

TEST(UserDefaults, UnreadableStoreIsMovedAsideLoggedAndReplacedByAnEmptyOne) {
  // A valid store, from which the truncated case is made by cutting off the last three bytes. The
  // array case uses the same tag, so its envelope is sound and only the type of its root is wrong.
  const kit::Bytes good = kit::CborEnvelope::seal("FFUD", Value{{"userid", "7"}});
  const struct {
    const char* name;
    kit::Bytes content;
  } cases[] = {
      {"text garbage", {'n', 'o', 't', ' ', 'a', ' ', 's', 't', 'o', 'r', 'e'}},
      {"empty file", {}},
      {"truncated", kit::Bytes(good.begin(), good.end() - 3)},
      {"root is not a dictionary", kit::CborEnvelope::seal("FFUD", Value::array({1, 2}))},
      {"a keyed archive", kit::KeyedArchive::archivedData(Value{{"userid", "7"}})},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own file, corrupt0.defaults, corrupt1.defaults and so on, so the count of
    // files moved aside belongs to that case alone.
    const fs::path file = storeFile("corrupt" + std::to_string(index++) + ".defaults");
    ASSERT_TRUE(Paths::writeAtomically(file, c.content));

    kit::LogCapture log;
    {
      UserDefaults defaults(file);
      EXPECT_TRUE(defaults.dictionaryRepresentation().empty());
      const auto aside = filesStartingWith(file.parent_path(), file.filename().string() + ".corrupt-");
      ASSERT_EQ(aside.size(), 1u);
      // The moved file keeps its bytes unchanged, so the old content can still be examined. This
      // holds for the empty file too, which counts as unreadable and not as a new store.
      EXPECT_EQ(Paths::readFile(aside[0]), c.content);
      EXPECT_TRUE(log.contains("is unreadable"));
      EXPECT_TRUE(log.contains(aside[0].string()));

      defaults.setString("userid", "8");
      EXPECT_TRUE(defaults.synchronize());
    }
    // Opens the path once more to show that the replacement was saved as a proper store.
    EXPECT_EQ(UserDefaults(file).stringForKey("userid"), "8");
  }
}

TEST(UserDefaults, TemporariesOfAKilledWriterAreRemovedOnOpening) {
  const fs::path file = storeFile();
  {
    UserDefaults defaults(file);
    defaults.setString("kept", "yes");
    defaults.synchronize();
  }
  // Built with the prefix the store itself looks for. A name made up here would prove nothing
  // about the cleaning.
  const fs::path stale = file.parent_path() / (Paths::temporaryPrefix(file) + "abc123");
  ASSERT_TRUE(Paths::writeAtomically(stale, std::string_view("half a store")));
  // Lies in the same directory without the prefix, so a cleaning that removes too much is noticed.
  const fs::path unrelated = file.parent_path() / "other.defaults";
  ASSERT_TRUE(Paths::writeAtomically(unrelated, std::string_view("x")));

  UserDefaults defaults(file);
  EXPECT_EQ(defaults.stringForKey("kept"), "yes");
  EXPECT_FALSE(Paths::exists(stale));
  EXPECT_TRUE(Paths::exists(unrelated));
}

// A writer process rewrites the store as fast as it can: every save holds one round number under
// many keys plus a large text made from it. Killed with SIGKILL at random moments, it must leave
// a store that opens cleanly with one complete round, never a mix, and never an older round than
// one seen before.
TEST(UserDefaultsDurability, WriterKilledAtRandomMomentsLeavesOldOrNewContent) {
  const fs::path file = storeFile("durable.defaults");
  // The fixed seed repeats the same delays on every run, though where in a save the kill lands
  // still depends on the machine.
  std::mt19937 random(987654);
  std::int64_t lastRound = 0;
  for (int kill = 0; kill < 10; ++kill) {
    StoreWriter writer(defaults_writer::kManyKeys, file);
    ASSERT_TRUE(writer.firstSaveDone()) << "kill " << kill;
    // Waits from 2000 to 31999 microseconds, counted from the first complete save, so there is
    // always a whole round to find.
    std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 30000));
    ASSERT_TRUE(writer.kill()) << "kill " << kill;

    kit::LogCapture log;
    UserDefaults reopened(file);
    EXPECT_FALSE(log.contains("unreadable")) << "kill " << kill;
    const std::int64_t round = reopened.integerForKey("round");
    // lastRound starts at 0, so the first writer must have saved at least round 1, and each later
    // one must get beyond the round its predecessor left.
    EXPECT_GT(round, lastRound) << "kill " << kill << ": each writer saved a round of its own";
    for (int k = 0; k < defaults_writer::kKeys; ++k) {
      ASSERT_EQ(reopened.integerForKey("key" + std::to_string(k)), round) << k;
    }
    // Compared inside EXPECT_TRUE-style logic, so a failure prints the message and not two large
    // texts.
    ASSERT_TRUE(reopened.stringForKey("blob") == defaults_writer::textFor(round))
        << "kill " << kill << ": the text of another round";
    lastRound = round;
  }
  EXPECT_TRUE(filesStartingWith(file.parent_path(), "durable.defaults.corrupt").empty());
  // Each reopening clears what the killed writer left, the last one included, so no temporary may
  // remain after the loop.
  EXPECT_TRUE(filesStartingWith(file.parent_path(), Paths::temporaryPrefix(file)).empty());
}

TEST(UserDefaults, LargeDataLivesBesideTheStoreAndGoesWithItsKey) {
  const fs::path file = storeFile("large.defaults");
  const fs::path blobs = fs::path(file.string() + ".blobs");
  // The two differ in size and in fill, so they cannot be mistaken for each other or kept as one
  // file.
  const kit::Bytes big(300 * 1024, 0x5a);
  const kit::Bytes other(100 * 1024, 0x33);
  {
    UserDefaults defaults(file);
    defaults.setObject("uploadError", Value::array({kit::dataValue(big), kit::dataValue(other)}));
    defaults.setData("small", {1, 2, 3});
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_LT(fs::file_size(file), 4096u) << "the store names the data, it does not hold it";
    // Two files for the two large items; the three bytes under "small" stay in the store itself.
    EXPECT_EQ(Paths::list(blobs).size(), 2u);
    EXPECT_EQ(defaults.arrayForKey("uploadError"), Value::array({kit::dataValue(big), kit::dataValue(other)}));
  }
  {
    UserDefaults defaults(file);
    const auto list = defaults.arrayForKey("uploadError");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ(kit::Bytes((*list)[0].get_binary()), big);
    EXPECT_EQ(defaults.dataForKey("small"), (kit::Bytes{1, 2, 3}));
    defaults.setObject("uploadError", Value::array({kit::dataValue(other)}));
    ASSERT_TRUE(defaults.synchronize());
    // The new array still names the 100 KiB item, so only the file of the 300 KiB one goes.
    EXPECT_EQ(Paths::list(blobs).size(), 1u) << "data nothing names is removed";
    defaults.removeObjectForKey("uploadError");
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_TRUE(Paths::list(blobs).empty());
  }
  // Data whose file was lost reads as null, with a line; the rest of the store is intact.
  {
    UserDefaults defaults(file);
    defaults.setObject("uploadError", Value::array({kit::dataValue(big)}));
    ASSERT_TRUE(defaults.synchronize());
  }
  // Done while no store is open, so the loss is met on the next opening.
  for (const auto& entry : Paths::list(blobs)) Paths::remove(entry);
  kit::LogCapture log;
  UserDefaults defaults(file);
  EXPECT_TRUE(log.contains("missing or damaged"));
  // The lost item leaves null in its place, so the array keeps its length and other items would
  // keep their positions.
  EXPECT_EQ(defaults.arrayForKey("uploadError"), Value::array({nullptr}));
  EXPECT_EQ(defaults.dataForKey("small"), (kit::Bytes{1, 2, 3}));
}

// The same with large data, which lives in files beside the store: the store on disk never names
// data that is not there, nor data of another round.
TEST(UserDefaultsDurability, WriterOfLargeDataKilledAtRandomMomentsLeavesOldOrNewContent) {
  const fs::path file = storeFile("durable-large.defaults");
  std::mt19937 random(24680);
  std::int64_t lastRound = 0;
  for (int kill = 0; kill < 8; ++kill) {
    StoreWriter writer(defaults_writer::kLargeData, file);
    ASSERT_TRUE(writer.firstSaveDone()) << "kill " << kill;
    std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 30000));
    ASSERT_TRUE(writer.kill()) << "kill " << kill;

    UserDefaults reopened(file);
    const std::int64_t round = reopened.integerForKey("round");
    EXPECT_GT(round, lastRound) << "kill " << kill << ": each writer saved a round of its own";
    const auto list = reopened.arrayForKey("uploadError");
    ASSERT_TRUE(list) << "kill " << kill;
    ASSERT_EQ(list->size(), 2u);
    // Lost data reads as null, so a store that named a file not yet written would fail here.
    ASSERT_TRUE((*list)[0].is_binary() && (*list)[1].is_binary()) << "kill " << kill;
    EXPECT_EQ(kit::Bytes((*list)[0].get_binary()), defaults_writer::itemFor(round));
    // Round 5, for example, holds the items for 5 and 6, and round 6 those for 6 and 7.
    // Neighbouring rounds have one item in common, and checking both positions exposes a mix of
    // the two.
    EXPECT_EQ(kit::Bytes((*list)[1].get_binary()), defaults_writer::itemFor(round + 1));
    lastRound = round;
  }
}
