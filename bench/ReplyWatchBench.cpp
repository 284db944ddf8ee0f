// The watch that every reply passes while it arrives, fed the way a transfer
// feeds it (pieces of 16 KB). Two bodies of about 280 KB: one whose internal
// subset declares one 100 KB entity that the root references 60,000 times,
// and a plain "zuroot" document of the same size. The time per reply is the
// process's CPU time: the watch runs inside the transfer's write callback,
// where nothing else can interrupt it.

#include "ReplyCheck.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace {

constexpr std::size_t kPiece = 16 * 1024;

std::string EntityBody()
{
    std::string body = "<?xml version=\"1.0\"?>\n<!DOCTYPE zuroot [<!ENTITY e \"";
    body.append(100 * 1024, 'a');
    body += "\">]>\n<zuroot>";
    for (int i = 0; i < 60000; ++i)
        body += "&e;";
    return body + "</zuroot>\n";
}

std::string PlainBody(std::size_t size)
{
    std::string body = "<?xml version=\"1.0\"?>\n<zuroot>";
    while (body.size() + 20 < size)
        body += "<a>aaaaaaaaaaaa</a>";
    return body + "</zuroot>\n";
}

void WatchReply(benchmark::State& state, const std::string& body)
{
    bool errorReply = true;
    for (auto _ : state) {
        linkara::CReplyWatch watch;
        for (std::size_t at = 0; at < body.size(); at += kPiece)
            watch.Feed(body.data() + at, std::min(kPiece, body.size() - at));
        errorReply = watch.Finish();
        benchmark::DoNotOptimize(errorReply);
    }
    if (errorReply)
        state.SkipWithError("a body without an error was taken for an error reply");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
    state.counters["body_KB"] = static_cast<double>(body.size()) / 1024;
}

void EntityReferences(benchmark::State& state)
{
    static const std::string body = EntityBody();
    WatchReply(state, body);
}

void PlainReply(benchmark::State& state)
{
    static const std::string body = PlainBody(EntityBody().size());
    WatchReply(state, body);
}

} // namespace

BENCHMARK(EntityReferences)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PlainReply)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
