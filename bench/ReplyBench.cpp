// Reply processing (cleanup and parse) against a plain JSON parse of the same bytes.
//
// Every API reply is cleaned (line breaks, "|" and tabs removed, UTF-8 checked) before it is
// parsed. The cleanup should stay cheap next to the parse itself: the counter "ratio" is the time
// of the whole processing divided by the time of a plain parse, both measured in the same
// iterations, so a ratio of 1.25 means the cleanup adds 25 % to the parse. The figure is reported,
// not asserted.
#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <string>

#include "core/ReplyProcessor.h"
#include "kit/foundation/Value.h"

namespace {

// A list reply shaped like the film library's: an envelope around records with Chinese and ASCII
// texts, URLs and numbers, one record per line as the server writes them. Every byte is plain
// JSON, so the reference parse reads the same document as the processed one.
std::string makeReply(std::size_t targetBytes) {
  std::string body = "{\n\t\"code\": \"0\",\n\t\"comment\": \"\",\n\t\"allRecord\": [\n";
  for (int i = 0; body.size() < targetBytes; ++i) {
    if (i > 0) body += ",\n";
    const std::string n = std::to_string(i);
    body += "\t\t{\"id\": \"" + n + "\", \"name\": \"电影 " + n +
            " 的名字\", \"enName\": \"Movie number " + n +
            "\", \"director\": \"导演 · 某人\", \"score\": 8." + std::to_string(i % 10) +
            ", \"year\": " + std::to_string(1950 + i % 70) +
            ", \"pic\": \"http://127.0.0.1:8960/pic/film" + n +
            ".jpg?w=300&h=420\", \"summary\": \"一部关于记忆、城市与光的电影。A film about memory, "
            "cities and light.\", \"stills\": [\"s" +
            n + "a.jpg\", \"s" + n + "b.jpg\", \"s" + n + "c.jpg\"], \"isHot\": " +
            (i % 3 == 0 ? "true" : "false") + "}";
  }
  body += "\n\t]\n}\n";
  return body;
}

void BM_ReplyProcessing(benchmark::State& state) {
  const std::string body = makeReply(static_cast<std::size_t>(state.range(0)));
  using Clock = std::chrono::steady_clock;
  Clock::duration plain{};
  Clock::duration processed{};

  if (const kit::Value reply = ReplyProcessor::process(body); reply.is_null() || reply != kit::Value::parse(body)) {
    state.SkipWithError("the reply does not parse to the same document both ways");
    return;
  }

  bool processFirst = false;
  for (auto _ : state) {
    // Alternate which of the two reads the body first, so neither always finds it in the cache.
    processFirst = !processFirst;
    kit::Value reference;
    kit::Value reply;
    const auto timePlain = [&] {
      const auto start = Clock::now();
      reference = kit::Value::parse(body, nullptr, false);
      plain += Clock::now() - start;
    };
    const auto timeProcessed = [&] {
      const auto start = Clock::now();
      reply = ReplyProcessor::process(body);
      processed += Clock::now() - start;
    };
    if (processFirst) {
      timeProcessed();
      timePlain();
    } else {
      timePlain();
      timeProcessed();
    }
    benchmark::DoNotOptimize(reference);
    benchmark::DoNotOptimize(reply);
  }

  const double iterations = static_cast<double>(state.iterations());
  if (iterations == 0 || plain.count() == 0) return;
  state.counters["ratio"] =
      static_cast<double>(processed.count()) / static_cast<double>(plain.count());
  state.counters["parse_ms"] =
      std::chrono::duration<double, std::milli>(plain).count() / iterations;
  state.counters["process_ms"] =
      std::chrono::duration<double, std::milli>(processed).count() / iterations;
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
}

// The cleanup alone, for reading the ratio: how much of the processing it is.
void BM_ReplyCleanupOnly(benchmark::State& state) {
  const std::string body = makeReply(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto text = ReplyProcessor::clean(body);
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
}

}  // namespace

BENCHMARK(BM_ReplyProcessing)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplyCleanupOnly)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return runBenchmarks(argc, argv, "ratio", 0); }
