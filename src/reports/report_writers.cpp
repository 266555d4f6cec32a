// The table, CSV, JSON and facts writers of an analysis, and the number text they share.
#include "reports/report_writers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/available_cores.h"
#include "base/shortest_text.h"
#include "reports/columns.h"

namespace torvek::analysis {

namespace {

// Whole rows gathered and handed to the stream in chunks of about this size, so that a row is
// never split between two writes.
constexpr std::size_t kChunk = 1 << 16;

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9, 1e10,
                                   1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20};

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// v < 10^8 as exactly eight digits, its two halves of four side by side.
void writeEightDigits(char* p, std::uint32_t v) {
  const std::uint32_t high = v / 10000, low = v % 10000;
  std::memcpy(p, kDigitPairs + 2 * (high / 100), 2);
  std::memcpy(p + 2, kDigitPairs + 2 * (high % 100), 2);
  std::memcpy(p + 4, kDigitPairs + 2 * (low / 100), 2);
  std::memcpy(p + 6, kDigitPairs + 2 * (low % 100), 2);
}

// A field of the table: the text right-aligned in width places after the gap (a blank, or
// nothing for the first column), as "%s%*s" writes it.
char* writePadded(char* q, bool gap, int width, const char* text, std::size_t length) {
  if (gap) *q++ = ' ';
  for (int pad = width - static_cast<int>(length); pad > 0; --pad) *q++ = ' ';
  std::memcpy(q, text, length);
  return q + length;
}

// The text of "%.6f" for a finite |v| < 10^6, found on its millionths: v times 10^6 is within
// 2^-52 of itself from the exact product, and when no half lies within that of it the whole
// number of millionths nearest the exact product is the nearest to the double one; the
// library's text of the exact decimal expansion, rounded to six decimals, is then the same.
// Otherwise (a tie or all but one) nothing is written and 0 is given back, for the library.
std::size_t fixedSixText(double v, char* text) {
  const double scaled = std::fabs(v) * 1e6;  // below 10^12, an integer below 2^40 and a fraction
  const auto whole = static_cast<std::uint64_t>(scaled);
  const double fraction = scaled - static_cast<double>(whole);  // exact
  if (std::fabs(fraction - 0.5) <= scaled * 0x1p-52) return 0;
  const std::uint64_t millionths = whole + (fraction > 0.5 ? 1 : 0);
  char digits[24];
  char* p = digits + sizeof digits;
  auto units = static_cast<std::uint32_t>(millionths / 1000000);
  auto decimals = static_cast<std::uint32_t>(millionths % 1000000);
  for (int i = 0; i < 3; ++i) {
    const std::uint32_t pair = decimals % 100;
    decimals /= 100;
    *--p = kDigitPairs[2 * pair + 1];
    *--p = kDigitPairs[2 * pair];
  }
  *--p = '.';
  do {
    *--p = static_cast<char>('0' + units % 10);
    units /= 10;
  } while (units != 0);
  if (v < 0) *--p = '-';
  const auto length = static_cast<std::size_t>(digits + sizeof digits - p);
  std::memcpy(text, p, length);
  return length;
}

// Rows into the stream, whole.
class RowBuffer {
 public:
  explicit RowBuffer(std::ostream& out) : out_(out) { text.reserve(kChunk + 4096); }
  std::string text;
  void rowDone() {
    if (text.size() >= kChunk) handOver();
  }
  void finish() {
    handOver();
    out_.flush();
  }

 private:
  void handOver() {
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    text.clear();
  }
  std::ostream& out_;
};

void appendInteger(std::string& out, std::int64_t n) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

void appendPoint(std::string& out, Point p) {
  out += '[';
  appendNumber(out, p.x);
  out += ',';
  appendNumber(out, p.y);
  out += ']';
}

// A JSON number, or null for what JSON cannot hold.
void appendJsonNumber(std::string& out, double v) {
  if (std::isfinite(v)) {
    appendNumber(out, v);
  } else {
    out += "null";
  }
}

void appendJsonText(std::string& out, const std::string& text) {
  out += '"';
  for (char ch : text) {
    if (ch == '"' || ch == '\\') out += '\\';
    out += ch;
  }
  out += '"';
}

const char* conditionName(GrashofCondition c) {
  switch (c) {
    case GrashofCondition::Grashof:
      return "Grashof";
    case GrashofCondition::ChangePoint:
      return "change point";
    case GrashofCondition::NonGrashof:
    default:
      return "non-Grashof";
  }
}

const char* conditionSign(GrashofCondition c) {
  return c == GrashofCondition::Grashof ? "<" : c == GrashofCondition::ChangePoint ? "=" : ">";
}

std::string number(double v) {
  std::string s;
  appendNumber(s, v);
  return s;
}

// A signed angle for sentences, to the table's precision.
std::string degrees(double v) {
  char text[48];
  std::snprintf(text, sizeof text, "%.6f", v == 0 ? 0.0 : v);
  return text;
}

std::string limitSentence(const Limit& l) {
  return degrees(l.driverAngle) + " deg (direction " + degrees(l.absoluteAngle) + " deg): " + l.how;
}

std::string motionSentence(const Report& r) {
  const Motion& m = r.motion;
  const double range = m.wholeCircuit ? r.facts.circuitDegrees : std::fabs(m.rangeDegrees);
  std::string s = std::string(driverName(m.driver)) + " turned through " + number(range) +
                  " deg in steps of " + number(m.stepDegrees) + " deg";
  if (m.wholeCircuit) s += " (the whole circuit)";
  s += ", " + number(m.speed) + " rad/s, " + number(m.acceleration) + " rad/s2";
  if (m.throughLimits) s += ", through its limits";
  return s;
}

std::string pointText(Point p) {
  return "(" + number(p.x) + ", " + number(p.y) + ")";
}

std::string toggleSentence(const RockerToggle& t) {
  return "crank " + degrees(t.crankAngle) + " deg (travel " + degrees(t.crankTravel) +
         " deg), rocker " + degrees(t.rockerAngle) + " deg, coupler " + degrees(t.couplerAngle) +
         " deg, crank and coupler " + (t.stretched ? "stretched out" : "folded") + " in line; A " +
         pointText(t.a) + ", B " + pointText(t.b) + ", P " + pointText(t.p);
}

const char* turning(bool counterClockwise) {
  return counterClockwise ? "counter-clockwise" : "clockwise";
}

std::string strokeSentence(const CrankRockerFacts& c, int n) {
  return "the rocker turning " + std::string(turning(c.strokeRockerCounterClockwise[n])) +
         " (crank travel " + degrees(c.strokeCrankTravel[n]) + " deg)";
}

// ---- rows as a pipeline ------------------------------------------------------------------

// The text of one row, its line end included.
using RowFormat = std::function<void(std::string&, const Position&)>;

// The rows of a long run as a pipeline. The positions of one batch are gathered on the calling
// thread while workers that live as long as the writer format the batch before it, in parts
// side by side, and a writer thread hands the batch before that to the stream, its parts as
// they are. Batches go out whole and in order, so the bytes are those of writing every row in
// turn. A failure of the stream (or of memory) in a thread is thrown again on the calling
// thread at its next position or at the end; nothing is written after it.
class RowPipeline {
 public:
  // The first batches are small, so that a short run starts formatting soon and reuses the
  // slots' texts (kept with their room from batch to batch) instead of touching fresh pages
  // for every batch; a long run goes on in larger batches, which cost less to hand round.
  static constexpr std::size_t kBatch = 2048;
  static constexpr std::size_t kLongBatch = 8192;
  static constexpr std::size_t kRowsPerPart = 256;
  static constexpr std::size_t kSlots = 8;  // solved, formatted, written, and some to spare

  RowPipeline(std::ostream& out, const RowFormat& rowFormat, std::size_t formatters)
      : out_(out), format_(rowFormat) {
    for (Slot& slot : slots_) slot.positions.reserve(kLongBatch);
    try {
      for (std::size_t i = 0; i < formatters; ++i) formatters_.emplace_back([this] { format(); });
      writerThread_ = std::thread([this] { write(); });
    } catch (...) {
      stop();
      throw;
    }
  }
  ~RowPipeline() { stop(); }
  RowPipeline(const RowPipeline&) = delete;
  RowPipeline& operator=(const RowPipeline&) = delete;

  void position(const Position& p) {
    Slot& slot = slots_[filling_ % kSlots];
    slot.positions.push_back(p);
    if (slot.positions.size() == (filling_ < 4 * kSlots ? kBatch : kLongBatch)) submit();
  }

  // Every batch written; throws what a thread met.
  void finish() {
    if (!slots_[filling_ % kSlots].positions.empty()) submit();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return written_ == filling_ || failure_; });
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  struct Slot {
    std::vector<Position> positions;
    std::vector<std::string> parts;
    std::size_t partsLeft = 0;
  };
  struct Job {
    std::size_t batch, part, parts;
  };

  void submit() {
    std::unique_lock lock(mutex_);
    if (failure_) std::rethrow_exception(failure_);
    Slot& slot = slots_[filling_ % kSlots];
    const std::size_t parts = std::clamp<std::size_t>(slot.positions.size() / kRowsPerPart, 1,
                                                      std::max<std::size_t>(formatters_.size(), 1));
    slot.parts.resize(parts);
    slot.partsLeft = parts;
    for (std::size_t part = 0; part < parts; ++part) jobs_.push_back({filling_, part, parts});
    ++filling_;
    // One formatter is woken here and each wakes the next while jobs are left, so that the
    // solving thread does not pay for waking them all.
    work_.notify_one();
    // The next slot is free once its batch has been written.
    changed_.wait(lock, [&] { return filling_ - written_ < kSlots || failure_; });
    if (failure_) std::rethrow_exception(failure_);
    slots_[filling_ % kSlots].positions.clear();
  }

  void format() {
    std::unique_lock lock(mutex_);
    while (true) {
      work_.wait(lock, [&] { return !jobs_.empty() || stopping_; });
      if (stopping_) return;
      const Job job = jobs_.front();
      jobs_.pop_front();
      const bool more = !jobs_.empty();
      Slot& slot = slots_[job.batch % kSlots];
      lock.unlock();
      if (more) work_.notify_one();
      std::exception_ptr failure;
      try {
        const std::size_t n = slot.positions.size();
        const std::size_t from = n * job.part / job.parts, to = n * (job.part + 1) / job.parts;
        std::string& text = slot.parts[job.part];
        text.clear();
        text.reserve((to - from) * 420);
        for (std::size_t i = from; i < to; ++i) format_(text, slot.positions[i]);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      if (failure && !failure_) failure_ = failure;
      if (--slot.partsLeft == 0) changed_.notify_all();
    }
  }

  void write() {
    RowPartsBuffer* const parts = dynamic_cast<RowPartsBuffer*>(out_.rdbuf());
    std::unique_lock lock(mutex_);
    while (true) {
      changed_.wait(lock, [&] {
        return stopping_ || failure_ ||
               (written_ < filling_ && slots_[written_ % kSlots].partsLeft == 0);
      });
      if (stopping_ || failure_) return;
      Slot& slot = slots_[written_ % kSlots];
      lock.unlock();
      std::exception_ptr failure;
      try {
        std::string_view views[kLongBatch / kRowsPerPart + 16];
        std::size_t count = 0;
        for (const std::string& part : slot.parts) views[count++] = part;
        if (parts) {
          parts->writeRowParts(views, count);
        } else {
          for (std::size_t i = 0; i < count; ++i) {
            out_.write(views[i].data(), static_cast<std::streamsize>(views[i].size()));
          }
        }
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      if (failure) {
        if (!failure_) failure_ = failure;
      } else {
        ++written_;
      }
      changed_.notify_all();
    }
  }

  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    work_.notify_all();
    changed_.notify_all();
    for (std::thread& t : formatters_) t.join();
    if (writerThread_.joinable()) writerThread_.join();
  }

  std::ostream& out_;
  const RowFormat& format_;
  std::array<Slot, kSlots> slots_;
  std::mutex mutex_;
  std::condition_variable work_;     // a job for the formatters, or the stop
  std::condition_variable changed_;  // a batch formatted or written, a failure, or the stop
  std::deque<Job> jobs_;
  std::size_t filling_ = 0;  // the batch being solved; those before it were submitted
  std::size_t written_ = 0;  // batches handed to the stream
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::vector<std::thread> formatters_;
  std::thread writerThread_;
};

// The rows of a writer: a short run formatted on the calling thread, a long one (from its
// first full batch) through the pipeline, or row by row where the system has no threads to
// give.
class PipelinedRows {
 public:
  PipelinedRows(std::ostream& out, RowFormat format) : out_(out), format_(std::move(format)) {}

  void position(const Position& p) {
    if (pipeline_) {
      pipeline_->position(p);
      return;
    }
    first_.push_back(p);
    if (first_.size() < RowPipeline::kBatch) return;
    if (!serial_) {
      try {
        pipeline_ =
            std::make_unique<RowPipeline>(out_, format_, shareCores(availableCores()).formatters);
      } catch (const std::system_error&) {
        serial_ = true;
      }
    }
    if (pipeline_) {
      for (const Position& q : first_) pipeline_->position(q);
      first_.clear();
      first_.shrink_to_fit();
    } else {
      writeFirst();
    }
  }

  // Every row written.
  void finish() {
    if (pipeline_) {
      pipeline_->finish();
      pipeline_.reset();
    } else {
      writeFirst();
    }
  }

 private:
  void writeFirst() {
    std::string text;
    for (const Position& p : first_) format_(text, p);
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    first_.clear();
  }

  std::ostream& out_;
  RowFormat format_;
  std::vector<Position> first_;
  std::unique_ptr<RowPipeline> pipeline_;
  bool serial_ = false;  // no threads to be had
};

// ---- table -------------------------------------------------------------------------------

// Lines broken at spaces to be at most `width` wide (a word longer than that stands alone), each
// continuation indented by `indent` spaces.
std::string wrapLines(std::string_view text, std::size_t width, std::size_t indent) {
  std::string wrapped;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(from, end - from);
    std::size_t lead = 0;  // the continuation's indent, once the first part is out
    while (lead + line.size() > width && width > lead) {
      std::size_t cut = line.rfind(' ', width - lead);
      const std::size_t start = line.find_first_not_of(' ');
      if (cut == std::string_view::npos || start == std::string_view::npos || cut <= start) {
        cut = line.find(' ', start == std::string_view::npos ? 0 : start);
        if (cut == std::string_view::npos) break;
      }
      wrapped.append(lead, ' ');
      wrapped.append(line.substr(0, cut));
      wrapped += '\n';
      line.remove_prefix(cut + 1);
      lead = indent;
    }
    wrapped.append(lead, ' ');
    wrapped.append(line);
    if (end < text.size()) wrapped += '\n';
    from = end + 1;
  }
  return wrapped;
}

// A row of the table, its line end included. Each field is written in place into the row,
// most of them without the library: integers by to_chars, six decimals on the millionths where
// their rounding is settled.
void appendTableRow(std::string& t, const ColumnList& columns, const TableStyle& style,
                    const Position& p) {
  char row[kMostColumns * 72 + 1];
  char* q = row;
  for (const Column* col : columns) {
    const bool gap = col != columns.front();
    const int w = style.compact ? col->compactWidth : col->width;
    // A field takes the gap, its width or at most 64 characters; a row that could overflow
    // the buffer goes on into the text.
    if (q + 2 + std::max(w, 64) > row + kMostColumns * 72) {
      t.append(row, q);
      q = row;
    }
    if (col->present && !col->present(p)) {
      q = writePadded(q, gap, w, col->absentWord, std::strlen(col->absentWord));
      continue;
    }
    const double v = col->value(p);
    char text[64];
    if (col->kind == ColumnKind::Integer) {
      const char* end = std::to_chars(text, text + sizeof text, static_cast<long long>(v)).ptr;
      q = writePadded(q, gap, w, text, static_cast<std::size_t>(end - text));
      continue;
    }
    if (std::fabs(v) < 1e6 || !std::isfinite(v)) {
      // Below the last decimal shown, a value is shown as zero, without a sign.
      const double shown = std::fabs(v) < 5e-7 ? 0.0 : v;
      if (const std::size_t length = std::isfinite(shown) ? fixedSixText(shown, text) : 0) {
        q = writePadded(q, gap, w, text, length);
        continue;
      }
      std::snprintf(q, static_cast<std::size_t>(2 + std::max(w, 64)), "%s%*.6f", gap ? " " : "", w,
                    shown);
    } else {
      std::snprintf(q, static_cast<std::size_t>(2 + std::max(w, 64)), "%s%*.6g", gap ? " " : "", w,
                    v);
    }
    q += std::strlen(q);
  }
  *q++ = '\n';
  t.append(row, q);
}

class TableWriter : public ReportWriter {
 public:
  TableWriter(std::ostream& out, ColumnList columns, TableStyle style)
      : text_(out),
        columns_(std::move(columns)),
        style_(std::move(style)),
        rows_(out, [this](std::string& t, const Position& p) {
          appendTableRow(t, columns_, style_, p);
        }) {}

  void begin(const Report& r) override {
    report_ = r;
    const Facts& f = r.facts;
    const Classification& c = f.classification;
    std::string& t = text_.text;
    const std::size_t factsFrom = t.size();
    auto line = [&](const char* label, const std::string& text) {
      char head[24];
      std::snprintf(head, sizeof head, "%-18s", label);
      t += head;
      t += text;
      t += '\n';
    };
    line("Motion", motionSentence(r));
    line("Links", "ground A0B0 " + number(f.lengths.ground) + ", crank A0A1 " +
                      number(f.lengths.crank) + ", coupler A1B1 " + number(f.lengths.coupler) +
                      ", rocker B0B1 " + number(f.lengths.rocker));
    if (r.firstPositionFromLengths) {
      line("First position", "from the lengths: A0 " + pointText(r.linkage.a0) + ", A1 " +
                                 pointText(r.linkage.a1) + ", B0 " + pointText(r.linkage.b0) +
                                 ", B1 " + pointText(r.linkage.b1));
    }
    line("Grashof", "s + l = " + number(c.shortest + c.longest) + " " + conditionSign(c.condition) +
                        " p + q = " + number(c.others) + ": " + conditionName(c.condition));
    line("Type", c.type + " (Barker " + c.barker + "): " + c.detail);
    if (f.driverTurnsFully) {
      line("Driver limits",
           std::string("none: the ") + driverName(r.motion.driver) + " turns fully");
    } else {
      line("Driver limits", "ahead counter-clockwise at " + limitSentence(*f.forwardLimit));
      line("", "ahead clockwise at " + limitSentence(*f.backwardLimit));
    }
    if (!f.driverTurnsFully) {
      line("Driver range", degrees(f.driverRangeDegrees) + " deg between its limits");
    }
    for (const Singular& g : f.singulars) {
      line("Singular", "at driver " + degrees(g.driverAngle) + " deg (direction " +
                           degrees(g.absoluteAngle) + " deg): " + g.how + "; held: " + f.heldForm);
    }
    if (f.crankRocker) {
      const CrankRockerFacts& k = *f.crankRocker;
      line("Rocker extremes", toggleSentence(k.toggles[0]));
      line("", toggleSentence(k.toggles[1]));
      line("Rocker swing", degrees(k.swingDegrees) + " deg");
      line("Time ratio", degrees(k.timeRatio) + ": the faster stroke is " +
                             strokeSentence(k, k.fasterStroke) + ", the slower " +
                             strokeSentence(k, 1 - k.fasterStroke));
    }
    if (!f.couplerPointGiven) line("Coupler point", "none given: P is the middle of A1B1");
    if (style_.lineWidth > 0) {
      t = t.substr(0, factsFrom) + wrapLines(std::string_view(t).substr(factsFrom),
                                             static_cast<std::size_t>(style_.lineWidth), 18);
    }
    t += '\n';
    if (!style_.note.empty()) t += style_.note + "\n";
    std::string names, units;
    for (const Column* col : columns_) {
      const char* gap = col == columns_.front() ? "" : " ";
      char field[64];
      std::snprintf(field, sizeof field, "%s%*s", gap, width(*col), col->heading);
      names += field;
      std::snprintf(field, sizeof field, "%s%*s", gap, width(*col),
                    tableUnit(*col, r.lengthUnit).c_str());
      units += field;
    }
    t += names + "\n" + units + "\n";
    text_.finish();  // the rows follow
  }

  void position(const Position& p) override { rows_.position(p); }

  void end(const Summary& s) override {
    rows_.finish();
    std::string& t = text_.text;
    t += '\n';
    const std::size_t summaryFrom = t.size();
    if (s.positions > 0) {
      auto extreme = [&](const char* which, const Extreme& e) {
        t += std::string("Transmission angle ") + which + " " + degrees(e.angle) +
             " deg at driver " + degrees(e.driverAngle) + " deg (travel " + degrees(e.travel) +
             " deg)\n";
      };
      extreme("smallest", s.smallestTransmission);
      extreme("largest ", s.largestTransmission);
      t += "Transmission angle furthest from 90 deg by " + degrees(s.worstTransmissionDeviation) +
           " deg\n";
      t += "Over the whole circuit: transmission angle smallest " +
           degrees(s.circuitSmallestTransmission.angle) + " deg at driver " +
           degrees(s.circuitSmallestTransmission.driverAngle) + " deg, largest " +
           degrees(s.circuitLargestTransmission.angle) + " deg at driver " +
           degrees(s.circuitLargestTransmission.driverAngle) + " deg, furthest from 90 deg by " +
           degrees(s.circuitWorstTransmissionDeviation) + " deg\n";
      for (const FollowerExtremes& e : s.rockingFollowers) {
        t += std::string("The ") + e.link + " rocks between " + degrees(e.smallest.angle) +
             " deg at driver " + degrees(e.smallest.driverAngle) + " deg and " +
             degrees(e.largest.angle) + " deg at driver " + degrees(e.largest.driverAngle) +
             " deg, a swing of " + degrees(e.swingDegrees) + " deg\n";
      }
      if (!s.singularSteps.empty()) {
        std::string steps;
        for (std::int64_t n : s.singularSteps)
          steps += (steps.empty() ? "" : ", ") + std::to_string(n);
        t += "No rates at steps " + steps + " (singular positions or limits)\n";
      }
    }
    if (s.stop) t += stopSentence(report_, *s.stop) + "\n";
    if (style_.lineWidth > 0) {
      t = t.substr(0, summaryFrom) + wrapLines(std::string_view(t).substr(summaryFrom),
                                               static_cast<std::size_t>(style_.lineWidth), 2);
    }
    text_.finish();
  }

 private:
  RowBuffer text_;  // the facts above the rows and the summary below them
  Report report_;
  int width(const Column& col) const { return style_.compact ? col.compactWidth : col.width; }
  ColumnList columns_;
  TableStyle style_;
  PipelinedRows rows_;
};

// ---- CSV ---------------------------------------------------------------------------------

// One CSV row of the columns, its line end included; an absent value is an empty field.
void appendCsvRow(std::string& t, const ColumnList& columns, const Position& p) {
  // A number takes at most 24 characters and a comma, and no column is chosen twice.
  char row[kNumberRoom * kMostColumns + 1];
  char* q = row;
  for (const Column* col : columns) {
    if (col != columns.front()) *q++ = ',';
    if (col->present && !col->present(p)) continue;
    q = writeNumber(q, col->value(p));
  }
  *q++ = '\n';
  t.append(row, q);
}

class CsvWriter : public ReportWriter {
 public:
  CsvWriter(std::ostream& out, ColumnList columns)
      : out_(out),
        columns_(std::move(columns)),
        rows_(out, [this](std::string& t, const Position& p) { appendCsvRow(t, columns_, p); }) {}
  void begin(const Report&) override {
    std::string header;
    for (const Column* col : columns_) {
      if (col != columns_.front()) header += ',';
      header += col->name;
    }
    header += '\n';
    out_.write(header.data(), static_cast<std::streamsize>(header.size()));
  }
  void position(const Position& p) override { rows_.position(p); }
  void end(const Summary&) override {
    rows_.finish();
    out_.flush();
  }

 private:
  std::ostream& out_;
  ColumnList columns_;
  PipelinedRows rows_;
};

// ---- JSON --------------------------------------------------------------------------------

void appendLimit(std::string& t, const char* side, const Limit& l) {
  t += "{\"side\":\"";
  t += side;
  t += "\",\"driver_deg\":";
  appendJsonNumber(t, l.driverAngle);
  t += ",\"direction_deg\":";
  appendJsonNumber(t, l.absoluteAngle);
  t += ",\"in_line\":";
  appendJsonText(t, l.links);
  t += ",\"stretched\":";
  t += l.stretched ? "true" : "false";
  t += ",\"how\":";
  appendJsonText(t, l.how);
  t += ",\"a\":";
  appendPoint(t, l.a);
  t += ",\"b\":";
  appendPoint(t, l.b);
  t += ",\"p\":";
  appendPoint(t, l.p);
  t += '}';
}

void appendExtreme(std::string& t, const Extreme& e) {
  t += "{\"deg\":";
  appendJsonNumber(t, e.angle);
  t += ",\"travel_deg\":";
  appendJsonNumber(t, e.travel);
  t += ",\"driver_deg\":";
  appendJsonNumber(t, e.driverAngle);
  t += '}';
}

class JsonWriter : public ReportWriter {
 public:
  JsonWriter(std::ostream& out, ColumnList columns) : rows_(out), columns_(std::move(columns)) {}
  void begin(const Report& r) override {
    std::string& t = rows_.text;
    const Linkage& k = r.linkage;
    const Facts& f = r.facts;
    const Classification& c = f.classification;
    t += "{\n\"linkage\":{\"a0\":";
    appendPoint(t, k.a0);
    t += ",\"a1\":";
    appendPoint(t, k.a1);
    t += ",\"b0\":";
    appendPoint(t, k.b0);
    t += ",\"b1\":";
    appendPoint(t, k.b1);
    t += ",\"p1\":";
    appendPoint(t, k.p1);
    t += ",\"p1_given\":";
    t += f.couplerPointGiven ? "true" : "false";
    t += "},\n\"motion\":{\"driver\":\"";
    t += driverName(r.motion.driver);
    t += "\",\"range_deg\":";
    appendJsonNumber(t,
                     r.motion.wholeCircuit ? f.circuitDegrees : std::fabs(r.motion.rangeDegrees));
    t += ",\"step_deg\":";
    appendJsonNumber(t, r.motion.stepDegrees);
    t += ",\"speed_rad_s\":";
    appendJsonNumber(t, r.motion.speed);
    t += ",\"acceleration_rad_s2\":";
    appendJsonNumber(t, r.motion.acceleration);
    // The speed and acceleration are along the motion: the driver's own rates carry the sign
    // of its turning, as its angular velocity column does.
    const double along = r.motion.stepDegrees < 0 ? -1 : 1;
    t += ",\"rates_along_motion\":true,\"driver_w_rad_s\":";
    appendJsonNumber(t, along * r.motion.speed);
    t += ",\"driver_e_rad_s2\":";
    appendJsonNumber(t, along * r.motion.acceleration);
    t += ",\"through_limits\":";
    t += r.motion.throughLimits ? "true" : "false";
    t += ",\"whole_circuit\":";
    t += r.motion.wholeCircuit ? "true" : "false";
    t += "},\n\"facts\":{\"lengths\":{\"ground\":";
    appendJsonNumber(t, f.lengths.ground);
    t += ",\"crank\":";
    appendJsonNumber(t, f.lengths.crank);
    t += ",\"coupler\":";
    appendJsonNumber(t, f.lengths.coupler);
    t += ",\"rocker\":";
    appendJsonNumber(t, f.lengths.rocker);
    t += "},\"grashof\":{\"s_plus_l\":";
    appendJsonNumber(t, c.shortest + c.longest);
    t += ",\"p_plus_q\":";
    appendJsonNumber(t, c.others);
    t += ",\"condition\":";
    appendJsonText(t, conditionName(c.condition));
    t += ",\"type\":";
    appendJsonText(t, c.type);
    t += ",\"barker\":";
    appendJsonText(t, c.barker);
    t += ",\"detail\":";
    appendJsonText(t, c.detail);
    t += ",\"shortest\":";
    appendJsonText(t, c.shortestLink);
    t += ",\"longest\":";
    appendJsonText(t, c.longestLink);
    t += "},\"driver_turns_fully\":";
    t += f.driverTurnsFully ? "true" : "false";
    t += ",\"circuit_deg\":";
    appendJsonNumber(t, f.circuitDegrees);
    t += ",\"limits\":[";
    if (f.forwardLimit) {
      appendLimit(t, "counter-clockwise", *f.forwardLimit);
      t += ',';
      appendLimit(t, "clockwise", *f.backwardLimit);
    }
    t += "],\"driver_range_deg\":";
    appendJsonNumber(t, f.driverRangeDegrees);
    t += ",\"singulars\":[";
    for (const Singular& g : f.singulars) {
      if (&g != &f.singulars.front()) t += ',';
      t += "{\"driver_deg\":";
      appendJsonNumber(t, g.driverAngle);
      t += ",\"direction_deg\":";
      appendJsonNumber(t, g.absoluteAngle);
      t += ",\"how\":";
      appendJsonText(t, g.how);
      t += ",\"a\":";
      appendPoint(t, g.a);
      t += ",\"b\":";
      appendPoint(t, g.b);
      t += ",\"p\":";
      appendPoint(t, g.p);
      t += '}';
    }
    t += "],\"held_form\":";
    if (f.singulars.empty()) {
      t += "null";
    } else {
      appendJsonText(t, f.heldForm);
    }
    t += ",\"crank_rocker\":";
    if (f.crankRocker) {
      const CrankRockerFacts& k = *f.crankRocker;
      t += "{\"toggles\":[";
      for (const RockerToggle& g : k.toggles) {
        if (&g != &k.toggles[0]) t += ',';
        t += "{\"crank_travel_deg\":";
        appendJsonNumber(t, g.crankTravel);
        t += ",\"crank_deg\":";
        appendJsonNumber(t, g.crankAngle);
        t += ",\"coupler_deg\":";
        appendJsonNumber(t, g.couplerAngle);
        t += ",\"rocker_deg\":";
        appendJsonNumber(t, g.rockerAngle);
        t += ",\"stretched\":";
        t += g.stretched ? "true" : "false";
        t += ",\"a\":";
        appendPoint(t, g.a);
        t += ",\"b\":";
        appendPoint(t, g.b);
        t += ",\"p\":";
        appendPoint(t, g.p);
        t += '}';
      }
      t += "],\"swing_deg\":";
      appendJsonNumber(t, k.swingDegrees);
      t += ",\"strokes\":[";
      for (int n = 0; n < 2; ++n) {
        t += n ? ",{\"crank_travel_deg\":" : "{\"crank_travel_deg\":";
        appendJsonNumber(t, k.strokeCrankTravel[n]);
        t += ",\"rocker_turns\":";
        appendJsonText(t, turning(k.strokeRockerCounterClockwise[n]));
        t += '}';
      }
      t += "],\"time_ratio\":";
      appendJsonNumber(t, k.timeRatio);
      t += ",\"faster_stroke\":";
      appendInteger(t, k.fasterStroke);
      t += '}';
    } else {
      t += "null";
    }
    t += "},\n\"positions\":[";
    rows_.rowDone();
  }
  void position(const Position& p) override {
    std::string& t = rows_.text;
    t += first_ ? "\n{" : ",\n{";
    first_ = false;
    for (const Column* col : columns_) {
      if (col != columns_.front()) t += ',';
      t += '"';
      t += col->name;
      t += "\":";
      if (col->present && !col->present(p)) {
        t += "null";
      } else if (col->kind == ColumnKind::Integer) {
        appendInteger(t, static_cast<std::int64_t>(col->value(p)));
      } else {
        appendJsonNumber(t, col->value(p));
      }
    }
    t += '}';
    rows_.rowDone();
  }
  void end(const Summary& s) override {
    std::string& t = rows_.text;
    t += "\n],\n\"summary\":{\"positions\":";
    appendInteger(t, s.positions);
    t += ",\"stop\":";
    if (s.stop) {
      t += "{\"step\":";
      appendInteger(t, s.stop->step);
      t += ",\"step_driver_deg\":";
      appendJsonNumber(t, s.stop->stepAngle);
      t += ",\"limit_driver_deg\":";
      appendJsonNumber(t, s.stop->limitAngle);
      t += '}';
    } else {
      t += "null";
    }
    if (s.positions > 0) {
      t += ",\"transmission_smallest\":";
      appendExtreme(t, s.smallestTransmission);
      t += ",\"transmission_largest\":";
      appendExtreme(t, s.largestTransmission);
      t += ",\"transmission_worst_deviation_deg\":";
      appendJsonNumber(t, s.worstTransmissionDeviation);
      t += ",\"circuit_transmission_smallest\":";
      appendExtreme(t, s.circuitSmallestTransmission);
      t += ",\"circuit_transmission_largest\":";
      appendExtreme(t, s.circuitLargestTransmission);
      t += ",\"circuit_transmission_worst_deviation_deg\":";
      appendJsonNumber(t, s.circuitWorstTransmissionDeviation);
      t += ",\"rocking_followers\":[";
      for (const FollowerExtremes& e : s.rockingFollowers) {
        if (&e != &s.rockingFollowers.front()) t += ',';
        t += "{\"link\":";
        appendJsonText(t, e.link);
        t += ",\"smallest\":";
        appendExtreme(t, e.smallest);
        t += ",\"largest\":";
        appendExtreme(t, e.largest);
        t += ",\"swing_deg\":";
        appendJsonNumber(t, e.swingDegrees);
        t += '}';
      }
      t += "]";
    }
    t += ",\"singular_steps\":[";
    for (std::int64_t n : s.singularSteps) {
      if (n != s.singularSteps.front()) t += ',';
      appendInteger(t, n);
    }
    t += "]";
    t += "}\n}\n";
    rows_.finish();
  }

 private:
  RowBuffer rows_;
  ColumnList columns_;
  bool first_ = true;
};

// ---- facts as CSV ------------------------------------------------------------------------

class FactsCsvWriter : public ReportWriter {
 public:
  explicit FactsCsvWriter(std::ostream& out) : rows_(out) {}
  void begin(const Report& r) override { report_ = r; }
  void position(const Position&) override {}
  void end(const Summary& s) override {
    std::string& t = rows_.text;
    const Facts& f = report_.facts;
    const Classification& c = f.classification;
    auto row = [&](const char* name, const std::string& value, const char* unit) {
      t += name;
      t += ',';
      const bool quote = value.find_first_of(",\"") != std::string::npos;
      if (quote) {
        t += '"';
        for (char ch : value) t += ch == '"' ? std::string("\"\"") : std::string(1, ch);
        t += '"';
      } else {
        t += value;
      }
      t += ',';
      t += unit;
      t += '\n';
    };
    row("name", "value", "unit");
    row("driver", driverName(report_.motion.driver), "");
    row("ground", number(f.lengths.ground), "length");
    row("crank", number(f.lengths.crank), "length");
    row("coupler", number(f.lengths.coupler), "length");
    row("rocker", number(f.lengths.rocker), "length");
    if (report_.firstPositionFromLengths) {
      // The points the lengths came out as.
      const Linkage& l = report_.linkage;
      const std::pair<const char*, double> coordinates[] = {
          {"a0_x", l.a0.x}, {"a0_y", l.a0.y}, {"a1_x", l.a1.x}, {"a1_y", l.a1.y},
          {"b0_x", l.b0.x}, {"b0_y", l.b0.y}, {"b1_x", l.b1.x}, {"b1_y", l.b1.y}};
      for (const auto& [name, value] : coordinates) row(name, number(value), "length");
    }
    row("s_plus_l", number(c.shortest + c.longest), "length");
    row("p_plus_q", number(c.others), "length");
    row("condition", conditionName(c.condition), "");
    row("type", c.type, "");
    row("barker", c.barker, "");
    row("shortest", c.shortestLink, "");
    row("longest", c.longestLink, "");
    row("driver_turns_fully", f.driverTurnsFully ? "yes" : "no", "");
    if (f.forwardLimit) {
      row("limit_counter_clockwise", number(f.forwardLimit->driverAngle), "deg");
      row("limit_counter_clockwise_how", f.forwardLimit->how, "");
      row("limit_clockwise", number(f.backwardLimit->driverAngle), "deg");
      row("limit_clockwise_how", f.backwardLimit->how, "");
    }
    row("circuit", number(f.circuitDegrees), "deg");
    if (!f.driverTurnsFully) row("driver_range", number(f.driverRangeDegrees), "deg");
    for (std::size_t n = 0; n < f.singulars.size(); ++n) {
      const std::string name = "singular_" + std::to_string(n + 1);
      row((name + "_at_driver").c_str(), number(f.singulars[n].driverAngle), "deg");
      row((name + "_how").c_str(), f.singulars[n].how, "");
    }
    if (!f.singulars.empty()) row("held_form", f.heldForm, "");
    if (f.crankRocker) {
      const CrankRockerFacts& k = *f.crankRocker;
      for (int n = 0; n < 2; ++n) {
        const RockerToggle& g = k.toggles[n];
        const std::string name = "rocker_extreme_" + std::to_string(n + 1);
        row((name + "_crank").c_str(), number(g.crankAngle), "deg");
        row((name + "_crank_travel").c_str(), number(g.crankTravel), "deg");
        row((name + "_rocker").c_str(), number(g.rockerAngle), "deg");
        row((name + "_coupler").c_str(), number(g.couplerAngle), "deg");
        row((name + "_in_line").c_str(), g.stretched ? "stretched" : "folded", "");
        row((name + "_ax").c_str(), number(g.a.x), "length");
        row((name + "_ay").c_str(), number(g.a.y), "length");
        row((name + "_bx").c_str(), number(g.b.x), "length");
        row((name + "_by").c_str(), number(g.b.y), "length");
        row((name + "_px").c_str(), number(g.p.x), "length");
        row((name + "_py").c_str(), number(g.p.y), "length");
      }
      row("rocker_swing", number(k.swingDegrees), "deg");
      row("time_ratio", number(k.timeRatio), "");
      row("faster_stroke_rocker_turns", turning(k.strokeRockerCounterClockwise[k.fasterStroke]),
          "");
      row("faster_stroke_crank_travel", number(k.strokeCrankTravel[k.fasterStroke]), "deg");
      row("slower_stroke_crank_travel", number(k.strokeCrankTravel[1 - k.fasterStroke]), "deg");
    }
    row("positions", std::to_string(s.positions), "");
    if (s.positions > 0) {
      row("transmission_smallest", number(s.smallestTransmission.angle), "deg");
      row("transmission_smallest_at_driver", number(s.smallestTransmission.driverAngle), "deg");
      row("transmission_largest", number(s.largestTransmission.angle), "deg");
      row("transmission_largest_at_driver", number(s.largestTransmission.driverAngle), "deg");
      row("transmission_worst_deviation", number(s.worstTransmissionDeviation), "deg");
      row("circuit_transmission_smallest", number(s.circuitSmallestTransmission.angle), "deg");
      row("circuit_transmission_smallest_at_driver",
          number(s.circuitSmallestTransmission.driverAngle), "deg");
      row("circuit_transmission_largest", number(s.circuitLargestTransmission.angle), "deg");
      row("circuit_transmission_largest_at_driver",
          number(s.circuitLargestTransmission.driverAngle), "deg");
      row("circuit_transmission_worst_deviation", number(s.circuitWorstTransmissionDeviation),
          "deg");
      for (const FollowerExtremes& e : s.rockingFollowers) {
        const std::string link = e.link;
        row((link + "_motion_smallest").c_str(), number(e.smallest.angle), "deg");
        row((link + "_motion_smallest_at_driver").c_str(), number(e.smallest.driverAngle), "deg");
        row((link + "_motion_largest").c_str(), number(e.largest.angle), "deg");
        row((link + "_motion_largest_at_driver").c_str(), number(e.largest.driverAngle), "deg");
        row((link + "_motion_swing").c_str(), number(e.swingDegrees), "deg");
      }
    }
    if (!s.singularSteps.empty()) {
      std::string steps;
      for (std::int64_t n : s.singularSteps)
        steps += (steps.empty() ? "" : " ") + std::to_string(n);
      row("no_rates_at_steps", steps, "");
    }
    if (s.stop) {
      row("stopped_at_step", std::to_string(s.stop->step), "");
      row("stopped_at_limit", number(s.stop->limitAngle), "deg");
    }
    rows_.finish();
  }

 private:
  RowBuffer rows_;
  Report report_;
};

}  // namespace

char* writeNumber(char* q, double v) {
  if (v == 0) {
    *q++ = '0';
    return q;
  }
  if (!std::isfinite(v)) {
    const char* word = std::isnan(v) ? "nan" : v > 0 ? "inf" : "-inf";
    while (*word) *q++ = *word++;
    return q;
  }
  const double a = std::fabs(v);
  // Fifteen significant digits by one scaling and one rounding, cheaper than the library's
  // shortest form; outside this span the library does it.
  if (a < 1e-5 || a >= 1e15) {
    return writeShortestText(q, v);
  }
  int whole = 1;  // digits before the point, 1e-5 <= a < 1e15 gives -4 .. 15
  if (a >= 1) {
    while (whole < 15 && a >= kPowersOfTen[whole]) ++whole;
  } else {
    whole = 0;
    while (a * kPowersOfTen[-whole + 1] < 1) --whole;
  }
  int decimals = 15 - whole;
  // a * 10^decimals lies in [10^14, 10^15]: whole in an unsigned 64-bit integer, rounded half
  // up, of fifteen digits (sixteen only for 10^15 itself), then written as sixteen digits in
  // two halves of eight; the sixteen after them are zeros, for the fixed-size copies below.
  const std::uint64_t m =
      static_cast<std::uint64_t>(static_cast<std::int64_t>(a * kPowersOfTen[decimals] + 0.5));
  char d[32];
  writeEightDigits(d, static_cast<std::uint32_t>(m / 100000000));
  writeEightDigits(d + 8, static_cast<std::uint32_t>(m % 100000000));
  std::memset(d + 16, '0', 16);
  const int first = m < 1000000000000000 ? 1 : 0;  // the first significant digit
  // The trailing zeros of the decimals are dropped: the zero bytes of the digits less '0' at
  // the high end of each half, in memory order.
  std::uint64_t high, low;
  std::memcpy(&high, d, 8);
  std::memcpy(&low, d + 8, 8);
  high ^= 0x3030303030303030u;
  low ^= 0x3030303030303030u;
  const bool littleEndian = std::endian::native == std::endian::little;
  const auto zerosAtEnd = [&](std::uint64_t half) {
    return (littleEndian ? std::countl_zero(half) : std::countr_zero(half)) / 8;
  };
  const int trailing = low != 0 ? zerosAtEnd(low) : 8 + zerosAtEnd(high);
  const int dropped = std::min(trailing, decimals);
  const int end = 16 - dropped;
  decimals -= dropped;

  // The text: at most 23 characters; the copies of sixteen digits write up to 33 bytes from
  // the start, past the text's end, where the room allows.
  if (v < 0) *q++ = '-';
  const int point = end - decimals;  // the digits before it are the whole part
  if (point <= first) {
    *q++ = '0';
    *q++ = '.';
    std::memcpy(q, "0000", 4);  // |v| >= 1e-5: at most four zeros after the point
    q += first - point;
    std::memcpy(q, d + first, 16);
    return q + (end - first);
  }
  std::memcpy(q, d + first, 16);
  q += point - first;
  if (decimals > 0) {
    *q++ = '.';
    std::memcpy(q, d + point, 16);
    q += end - point;
  }
  return q;
}

void appendNumber(std::string& out, double v) {
  char text[kNumberRoom];
  out.append(text, writeNumber(text, v));
}

std::string stopSentence(const Report& r, const Stop& s) {
  return std::string("Stopped before step ") + std::to_string(s.step) + " (driver at " +
         degrees(s.stepAngle) + " deg): the " + driverName(r.motion.driver) +
         " cannot turn past its limit at " + degrees(s.limitAngle) +
         " deg (--through-limits goes on along the other branch)";
}

std::string cannotAssembleMessage(const std::string& problem) {
  return "the linkage cannot be assembled in its first position: " + problem;
}

std::unique_ptr<ReportWriter> makeTableWriter(std::ostream& out) {
  return makeTableWriter(out, defaultColumns());
}
std::unique_ptr<ReportWriter> makeTableWriter(std::ostream& out, ColumnList columns,
                                              TableStyle style) {
  return std::make_unique<TableWriter>(out, std::move(columns), std::move(style));
}
std::unique_ptr<ReportWriter> makeCsvWriter(std::ostream& out) {
  return makeCsvWriter(out, defaultColumns());
}
std::unique_ptr<ReportWriter> makeCsvWriter(std::ostream& out, ColumnList columns) {
  return std::make_unique<CsvWriter>(out, std::move(columns));
}
std::unique_ptr<ReportWriter> makeJsonWriter(std::ostream& out) {
  return makeJsonWriter(out, defaultColumns());
}
std::unique_ptr<ReportWriter> makeJsonWriter(std::ostream& out, ColumnList columns) {
  return std::make_unique<JsonWriter>(out, std::move(columns));
}
std::unique_ptr<ReportWriter> makeFactsCsvWriter(std::ostream& out) {
  return std::make_unique<FactsCsvWriter>(out);
}

}  // namespace torvek::analysis
