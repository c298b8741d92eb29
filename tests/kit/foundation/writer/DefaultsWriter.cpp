// Rewrites a store as fast as it can until it is killed:
//   DefaultsWriter keys|data <store file>
// Each round continues from the round the store holds. One byte goes to standard output once the
// first save is whole, so whoever kills it knows it got that far.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "DefaultsWriterRounds.h"
#include "kit/foundation/UserDefaults.h"

using namespace defaults_writer;

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], kManyKeys) != 0 && std::strcmp(argv[1], kLargeData) != 0)) {
    std::fprintf(stderr, "usage: %s %s|%s <store file>\n", argv[0], kManyKeys, kLargeData);
    return 2;
  }
  // The one who reads the byte may have stopped listening; the writing goes on regardless.
  ::signal(SIGPIPE, SIG_IGN);
  const bool manyKeys = std::strcmp(argv[1], kManyKeys) == 0;
  kit::UserDefaults store(argv[2]);
  bool told = false;
  for (std::int64_t round = store.integerForKey("round") + 1;; ++round) {
    // A round's values go in together: the store's own saves run meanwhile on its queue, and a
    // save must never hold part of a round.
    if (manyKeys) {
      std::vector<std::pair<std::string, kit::Value>> entries{{"round", kit::Value(round)}};
      for (int k = 0; k < kKeys; ++k) entries.emplace_back("key" + std::to_string(k), kit::Value(round));
      entries.emplace_back("blob", kit::Value(textFor(round)));
      store.setObjects(std::move(entries));
    } else {
      store.setObjects({{"round", kit::Value(round)},
                        {"uploadError", kit::Value::array({kit::dataValue(itemFor(round)), kit::dataValue(itemFor(round + 1))})}});
    }
    if (store.synchronize() && !told) {
      told = true;
      [[maybe_unused]] const auto sent = ::write(STDOUT_FILENO, "w", 1);
    }
  }
}
