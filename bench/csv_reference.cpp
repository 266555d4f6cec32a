// The reference of `torvek analyse --driver crank ... --format csv`: the same bytes (the same
// solver and number text), split by data in the tightest way the benchmark could find, for
// comparison only. Block b of 2048 positions is solved and formatted by thread b % N into a
// ring of 2N texts, and the main thread writes the blocks in order, one writev each; no
// tracking, no stop checks, no output checks.
//   bench_csv_reference STEP OUTPUT [THREADS]   (THREADS: the cores of the affinity)
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "analysis/setup.h"
#include "analysis/travel.h"
#include "base/available_cores.h"
#include "reports/report_writers.h"

using namespace torvek;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: bench_csv_reference STEP OUTPUT [THREADS]\n", stderr);
    return 64;
  }
  const double step = std::atof(argv[1]);
  const std::size_t threads = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : availableCores();
  analysis::Linkage k;
  k.a0 = {0, 0};
  k.a1 = {1, 0};
  k.b0 = {4, 0};
  k.b1 = {3.6666666666666667, 2.9814239699997196};
  k.p1 = {2.5, 1.5};
  analysis::Motion m;
  m.driver = analysis::Driver::Crank;
  m.stepDegrees = step;
  const analysis::Facts f = analysis::linkageFacts(k, m);
  const analysis::Setup st = analysis::prepare(k, m.driver);
  const std::int64_t steps = analysis::wholeSteps(360, step);
  const std::int64_t count = steps + 1;

  std::ostringstream header;
  auto csv = reports::makeCsvWriter(header);
  reports::AnalysisReport report{k, m, f};
  csv->begin(report);

  const int fd = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return 73;
  const std::string head = header.str();
  if (::write(fd, head.data(), head.size()) != static_cast<ssize_t>(head.size())) return 74;

  constexpr std::int64_t kBlock = 2048;
  const std::int64_t blocks = (count + kBlock - 1) / kBlock;
  const std::size_t ring = 2 * threads;
  struct Slot {
    std::string text;
    std::atomic<std::int64_t> ready{-1};   // the block whose text is in it
    std::atomic<std::int64_t> freeFor{0};  // the first block that may take it
  };
  std::vector<Slot> slots(ring);
  for (std::size_t i = 0; i < ring; ++i) slots[i].freeFor = static_cast<std::int64_t>(i);
  auto work = [&](std::size_t t) {
    std::vector<analysis::Position> positions(kBlock);
    for (std::int64_t b = static_cast<std::int64_t>(t); b < blocks;
         b += static_cast<std::int64_t>(threads)) {
      Slot& slot = slots[static_cast<std::size_t>(b) % ring];
      for (std::int64_t f0 = slot.freeFor.load(); f0 < b; f0 = slot.freeFor.load()) {
        slot.freeFor.wait(f0);
      }
      const std::int64_t from = b * kBlock, to = std::min(count, from + kBlock);
      for (std::int64_t n = from; n < to; ++n) {
        analysis::Position& p = positions[static_cast<std::size_t>(n - from)];
        p = analysis::atTravel(st, f, m, static_cast<double>(n) * step);
        p.step = n;
      }
      slot.text.clear();
      csv->appendRows(slot.text, positions.data(), static_cast<std::size_t>(to - from));
      slot.ready = b;
      slot.ready.notify_one();
    }
  };
  std::vector<std::thread> pool;
  for (std::size_t t = 0; t < threads; ++t) pool.emplace_back(work, t);
  for (std::int64_t b = 0; b < blocks; ++b) {
    Slot& slot = slots[static_cast<std::size_t>(b) % ring];
    for (std::int64_t r = slot.ready.load(); r != b; r = slot.ready.load()) slot.ready.wait(r);
    const char* at = slot.text.data();
    std::size_t left = slot.text.size();
    while (left > 0) {
      iovec piece{const_cast<char*>(at), left};
      const ssize_t n = ::writev(fd, &piece, 1);
      if (n <= 0) return 74;
      at += n;
      left -= static_cast<std::size_t>(n);
    }
    slot.freeFor = b + static_cast<std::int64_t>(ring);
    slot.freeFor.notify_one();
  }
  for (std::thread& t : pool) t.join();
  return ::close(fd) == 0 ? 0 : 74;
}
