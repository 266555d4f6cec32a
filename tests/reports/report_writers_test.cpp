// The writers of an analysis into strings: the number text, CSV rows that read back as the
// records, JSON that parses, and the facts file.
#include "reports/report_writers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "reports/columns.h"
#include "support/csv_reader.h"

namespace torvek::reports {
namespace {

TEST(ReportNumbers, FifteenSignificantDigitsThatReadBack) {
  const double values[] = {1,
                           -1,
                           0.1,
                           1.0 / 3,
                           -2.0 / 3,
                           123456.789,
                           1e-5,
                           9.99999e-6,
                           1e-300,
                           6.02e23,
                           1e15,
                           999999999999999.9,
                           0.00042,
                           -17.25,
                           3.5e-12,
                           2.25e14,
                           9.999999999999999e-1,
                           4.0,
                           1e14,
                           12.5};
  for (double v : values) {
    std::string text;
    appendNumber(text, v);
    char* end = nullptr;
    const double back = std::strtod(text.c_str(), &end);
    EXPECT_EQ(*end, '\0') << text;
    EXPECT_LE(std::fabs(back - v), 5e-15 * std::fabs(v)) << v << " as " << text;
    EXPECT_EQ(text.find('e') == std::string::npos, std::fabs(v) >= 1e-5 && std::fabs(v) < 1e15)
        << text;
    if (text.find('.') != std::string::npos) {
      EXPECT_NE(text.back(), '0') << text;
    }
  }
  for (auto [v, text] : {std::pair{0.0, "0"},
                         {-0.0, "0"},
                         {12.5, "12.5"},
                         {-4.0, "-4"},
                         {0.00042, "0.00042"},
                         {1e14, "100000000000000"}}) {
    std::string out;
    appendNumber(out, v);
    EXPECT_EQ(out, text);
  }
}

// Numbers of every size in the fixed span, at random and next to the powers of ten: each text
// reads back to within half a unit of its fifteenth digit, in the fixed form without needless
// zeros, with at most fifteen significant digits (a one and zeros where the rounding carried).
TEST(ReportNumbers, EveryNumberOfTheSpanHasTheFixedFormThatReadsBack) {
  std::mt19937_64 random(2026);
  std::uniform_real_distribution<double> mantissa(1, 10);
  std::uniform_int_distribution<int> exponent(-5, 14);
  const std::regex form(R"(-?(0\.0{0,4}[1-9][0-9]*|[1-9][0-9]*(\.[0-9]*[1-9])?))");
  for (int i = 0; i < 200000; ++i) {
    const double power = std::pow(10.0, exponent(random));
    double v =
        i % 4 == 0 ? std::nextafter(power, i % 8 == 0 ? 0.0 : 1e300) : mantissa(random) * power;
    if (v < 1e-5 || v >= 1e15) continue;  // the shortest text beyond the span
    if (i % 3 == 0) v = -v;
    std::string text;
    appendNumber(text, v);
    ASSERT_TRUE(std::regex_match(text, form)) << v << " as " << text;
    const double back = std::strtod(text.c_str(), nullptr);
    ASSERT_LE(std::fabs(back - v), 5.1e-15 * std::fabs(v)) << v << " as " << text;
    std::string digits;
    for (char c : text) {
      if (c >= '0' && c <= '9' && !(digits.empty() && c == '0')) digits += c;
    }
    const bool carried = digits.find_first_not_of('0', 1) == std::string::npos;
    ASSERT_TRUE(digits.size() <= 15 || carried) << v << " as " << text;
  }
}

// A small strict JSON reader: true when the text is one JSON value and nothing else.
class JsonReader {
 public:
  explicit JsonReader(const std::string& t) : t_(t) {}
  bool whole() {
    space();
    if (!value()) return false;
    space();
    return i_ == t_.size();
  }

 private:
  void space() {
    while (i_ < t_.size() && std::isspace(static_cast<unsigned char>(t_[i_]))) ++i_;
  }
  bool literal(const char* word) {
    const std::string w = word;
    if (t_.compare(i_, w.size(), w) != 0) return false;
    i_ += w.size();
    return true;
  }
  bool value() {
    space();
    if (i_ >= t_.size()) return false;
    const char c = t_[i_];
    if (c == '{') return object();
    if (c == '[') return array();
    if (c == '"') return text();
    if (c == 't') return literal("true");
    if (c == 'f') return literal("false");
    if (c == 'n') return literal("null");
    return number();
  }
  bool number() {
    const std::size_t start = i_;
    if (t_[i_] == '-') ++i_;
    if (i_ >= t_.size() || !std::isdigit(static_cast<unsigned char>(t_[i_]))) return false;
    if (t_[i_] == '0' && i_ + 1 < t_.size() &&
        std::isdigit(static_cast<unsigned char>(t_[i_ + 1]))) {
      return false;
    }
    while (i_ < t_.size() && (std::isdigit(static_cast<unsigned char>(t_[i_])) || t_[i_] == '.' ||
                              t_[i_] == 'e' || t_[i_] == 'E' || t_[i_] == '+' || t_[i_] == '-')) {
      ++i_;
    }
    char* end = nullptr;
    const std::string part = t_.substr(start, i_ - start);
    std::strtod(part.c_str(), &end);
    return *end == '\0';
  }
  bool text() {
    ++i_;
    while (i_ < t_.size() && t_[i_] != '"') {
      if (t_[i_] == '\\') ++i_;
      if (static_cast<unsigned char>(t_[i_]) < 0x20) return false;
      ++i_;
    }
    if (i_ >= t_.size()) return false;
    ++i_;
    return true;
  }
  bool array() {
    ++i_;
    space();
    if (i_ < t_.size() && t_[i_] == ']') return ++i_, true;
    for (;;) {
      if (!value()) return false;
      space();
      if (i_ < t_.size() && t_[i_] == ',') {
        ++i_;
        continue;
      }
      if (i_ < t_.size() && t_[i_] == ']') return ++i_, true;
      return false;
    }
  }
  bool object() {
    ++i_;
    space();
    if (i_ < t_.size() && t_[i_] == '}') return ++i_, true;
    for (;;) {
      space();
      if (i_ >= t_.size() || t_[i_] != '"' || !text()) return false;
      space();
      if (i_ >= t_.size() || t_[i_] != ':') return false;
      ++i_;
      if (!value()) return false;
      space();
      if (i_ < t_.size() && t_[i_] == ',') {
        ++i_;
        continue;
      }
      if (i_ < t_.size() && t_[i_] == '}') return ++i_, true;
      return false;
    }
  }
  const std::string& t_;
  std::size_t i_ = 0;
};

struct Written {
  std::string text;
  std::vector<Position> positions;
  Summary summary;
};

// One run of the core into one writer, whose stream is a string.
Written write(std::unique_ptr<AnalysisWriter> (*make)(std::ostream&), const Linkage& k,
              const Motion& m) {
  std::ostringstream out;
  Written w;
  const std::unique_ptr<AnalysisWriter> writer = make(out);
  AnalysisReport report{k, m, linkageFacts(k, m.driver)};
  writer->begin(report);
  w.summary = analyseMotion(k, report.facts, m, [&](const Position& p) {
    w.positions.push_back(p);
    writer->position(p);
  });
  writer->end(w.summary);
  w.text = out.str();
  return w;
}

// A parallelogram has no instant centre anywhere; a crank-rocker's coupler stops at a limit.
const Linkage kParallelogram{{0, 0}, {1, 2}, {4, 0}, {5, 2}, {3, 3}};
const Linkage kCrankRocker{
    {0, 0}, {1, 0}, {4, 0}, {3.6666666666666667, 2.9814239699997196}, {2, 2}};

Motion motion(Driver d, double step, double range = 360) {
  Motion m;
  m.driver = d;
  m.stepDegrees = step;
  m.rangeDegrees = range;
  return m;
}

// Each CSV column under its own name, as a script reads it, against the record's field.
TEST(ReportWriters, CsvRowsReadBackAsTheRecords) {
  const Written w = write(makeCsvWriter, kCrankRocker, motion(Driver::Crank, 7.5));
  const testing::CsvTable csv(w.text);
  const std::pair<const char*, double Position::*> fields[] = {
      {"travel_deg", &Position::travel},
      {"driver_deg", &Position::driverAngle},
      {"crank_deg", &Position::crankAngle},
      {"coupler_deg", &Position::couplerAngle},
      {"rocker_deg", &Position::rockerAngle},
      {"transmission_deg", &Position::transmissionAngle},
      {"crank_w", &Position::crankVelocity},
      {"coupler_w", &Position::couplerVelocity},
      {"rocker_w", &Position::rockerVelocity},
      {"crank_e", &Position::crankAcceleration},
      {"coupler_e", &Position::couplerAcceleration},
      {"rocker_e", &Position::rockerAcceleration},
      {"pv", &Position::pSpeed},
      {"pa", &Position::pAccelerationMagnitude}};
  const std::pair<const char*, Point Position::*> points[] = {
      {"a", &Position::a},      {"b", &Position::b},          {"p", &Position::p},
      {"c", &Position::centre}, {"pv", &Position::pVelocity}, {"pa", &Position::pAcceleration}};
  EXPECT_EQ(csv.names().size(), 28u);
  ASSERT_EQ(csv.rows(), w.positions.size());
  EXPECT_EQ(csv.rows(), 49u);
  auto near = [](double written, double record) {
    return std::fabs(written - record) <= 1e-14 * (1 + std::fabs(record));
  };
  for (std::size_t row = 0; row < csv.rows(); ++row) {
    const Position& p = w.positions[row];
    EXPECT_EQ(csv.text(row, "step"), std::to_string(p.step));
    EXPECT_EQ(csv.text(row, "branch"), std::to_string(p.branch));
    for (const auto& [name, field] : fields) {
      EXPECT_PRED2(near, csv.number(row, name), p.*field) << name << " row " << row;
    }
    for (const auto& [name, field] : points) {
      if (field == &Position::centre && !p.centreExists) {
        EXPECT_EQ(csv.text(row, "cx") + csv.text(row, "cy"), "");
        continue;
      }
      EXPECT_PRED2(near, csv.number(row, std::string(name) + "x"), (p.*field).x) << name;
      EXPECT_PRED2(near, csv.number(row, std::string(name) + "y"), (p.*field).y) << name;
    }
  }
}

TEST(ReportWriters, AbsentCentreIsAnEmptyFieldAndNull) {
  const Written csv = write(makeCsvWriter, kParallelogram, motion(Driver::Crank, 30, 90));
  const testing::CsvTable rows(csv.text);
  ASSERT_EQ(rows.rows(), 4u);
  for (std::size_t row = 0; row < rows.rows(); ++row) {
    EXPECT_EQ(rows.text(row, "cx"), "");
    EXPECT_EQ(rows.text(row, "cy"), "");
    EXPECT_NE(rows.text(row, "px"), "");
  }
  const Written json = write(makeJsonWriter, kParallelogram, motion(Driver::Crank, 30, 90));
  EXPECT_EQ(json.positions.size(), 4u);
  std::size_t nulls = 0;
  for (std::size_t at = json.text.find("\"cx\":null"); at != std::string::npos;
       at = json.text.find("\"cx\":null", at + 1)) {
    ++nulls;
  }
  EXPECT_EQ(nulls, 4u);
  EXPECT_TRUE(JsonReader(json.text).whole());
}

TEST(ReportWriters, JsonParsesForEveryEnding) {
  Motion through = motion(Driver::Coupler, 2);
  through.throughLimits = true;
  through.wholeCircuit = true;
  const Motion stops = motion(Driver::Coupler, 2);
  for (const Motion& m : {through, stops, motion(Driver::Crank, 45), motion(Driver::Rocker, -3)}) {
    const Written w = write(makeJsonWriter, kCrankRocker, m);
    EXPECT_TRUE(JsonReader(w.text).whole()) << w.text.substr(0, 400);
    EXPECT_EQ(w.text.find("\"stop\":null") == std::string::npos, w.summary.stop.has_value());
    std::size_t objects = 0;
    // One object per position, each on a line of its own.
    for (std::size_t at = w.text.find("\n{\"step\":"); at != std::string::npos;
         at = w.text.find("\n{\"step\":", at + 1)) {
      ++objects;
    }
    EXPECT_EQ(objects, w.positions.size());
  }
}

// The table's number at its boundaries, one value per row: six decimals, zero without a sign
// below half of the last one, six significant digits from a million on; what is not a number
// as its word. Each row fails on its own fault (the cut-off at 5e-6, the million's test, the
// sign of a zero).
TEST(ReportWriters, TheTablesNumbersAtTheirBoundaries) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {2e-6, "0.000002"},          {-2e-6, "-0.000002"},    {6e-7, "0.000001"},
      {4.9e-7, "0.000000"},        {-4.9e-7, "0.000000"},   {-0.0, "0.000000"},
      {1e-300, "0.000000"},        {0.1234566, "0.123457"}, {-179.9999995, "-180.000000"},
      {999999.4, "999999.400000"}, {1e6, "1e+06"},          {-1234567.8, "-1.23457e+06"},
      {3.5e15, "3.5e+15"},         {INFINITY, "inf"},       {-INFINITY, "-inf"},
  };
  const AnalysisReport report{kCrankRocker, motion(Driver::Crank, 10),
                              linkageFacts(kCrankRocker, Driver::Crank)};
  for (const Case& c : cases) {
    std::ostringstream out;
    const auto writer = makeTableWriter(out, {findColumn("step"), findColumn("crank_w")});
    writer->begin(report);
    Position p;
    p.step = 7;
    p.crankVelocity = c.value;
    writer->position(p);
    writer->end(Summary{});
    char expected[64];
    std::snprintf(expected, sizeof expected, "\n     7 %13s\n", c.text);
    EXPECT_NE(out.str().find(expected), std::string::npos)
        << c.value << " is not " << c.text << " in:\n"
        << out.str();
  }
}

// The CSV's and JSON's number at its boundaries: 15 significant digits correctly rounded,
// trailing zeros dropped; the shortest exact form below 1e-5 and from 1e15 on; JSON's null for
// what is not a number.
TEST(ReportNumbers, TheCsvAndJsonNumbersAtTheirBoundaries) {
  struct Case {
    double value;
    const char* text;
  };
  for (const Case& c :
       {Case{0.1234567890123456, "0.123456789012346"}, Case{1e-5, "0.00001"},
        Case{9.999999999999999e-6, "9.999999999999999e-06"}, Case{-1e-5, "-0.00001"},
        Case{2e-6, "2e-06"}, Case{999999999999999.4, "999999999999999"}, Case{1e15, "1e+15"},
        Case{123456789.123456789, "123456789.123457"}, Case{2.5, "2.5"}, Case{-0.5, "-0.5"},
        Case{100, "100"}, Case{0.30000000000000004, "0.3"}}) {
    std::string text;
    appendNumber(text, c.value);
    EXPECT_EQ(text, c.text) << c.value;
  }
  // In JSON a value that is not a number is null (the rows of a hand-made position).
  std::ostringstream out;
  const auto writer = makeJsonWriter(out, {findColumn("crank_w"), findColumn("rocker_w")});
  writer->begin(
      {kCrankRocker, motion(Driver::Crank, 10), linkageFacts(kCrankRocker, Driver::Crank)});
  Position p;
  p.crankVelocity = NAN;
  p.rockerVelocity = INFINITY;
  writer->position(p);
  writer->end(Summary{});
  EXPECT_NE(out.str().find("\n{\"crank_w\":null,\"rocker_w\":null}"), std::string::npos)
      << out.str();
}

TEST(ReportWriters, TableTellsTheFactsAndTheStop) {
  const Written w = write(makeTableWriter, kCrankRocker, motion(Driver::Coupler, 5));
  ASSERT_TRUE(w.summary.stop);
  for (const char* part :
       {"Links             ground A0B0 4, crank A0A1 1, coupler A1B1 4, rocker B0B1 3",
        "s + l = 5 < p + q = 7: Grashof", "crank-rocker (Barker I-2 GCRR)",
        "ahead counter-clockwise at 11.810315 deg", "ahead clockwise at -19.234661 deg",
        "Stopped before step 3 (driver at 15.000000 deg from its first position)",
        "Transmission angle smallest"}) {
    EXPECT_NE(w.text.find(part), std::string::npos) << part << "\n" << w.text;
  }
}

TEST(ReportWriters, FactsCsvHasOneValuePerName) {
  const Written w = write(makeFactsCsvWriter, kCrankRocker, motion(Driver::Coupler, 1));
  // name,value,unit, a value with a comma quoted: every row has its three cells.
  const testing::CsvTable facts(w.text);
  EXPECT_EQ(facts.names(), (std::vector<std::string>{"name", "value", "unit"}));
  EXPECT_GT(facts.rows(), 20u);
  std::vector<std::string> names = facts.column("name");
  auto value = [&](const std::string& name) {
    for (std::size_t row = 0; row < facts.rows(); ++row) {
      if (facts.text(row, "name") == name) return facts.text(row, "value");
    }
    return std::string("(none)");
  };
  EXPECT_EQ(value("type"), "crank-rocker");
  EXPECT_NE(value("limit_counter_clockwise"), "(none)");
  // A value with a comma comes back whole.
  EXPECT_NE(value("limit_counter_clockwise_how").find("parallel, pointing"), std::string::npos)
      << value("limit_counter_clockwise_how");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "a name twice";
}

// A row of the table with every field as the library's printf writes it.
std::string libraryTableRow(const Position& p) {
  std::string row;
  for (const Column* col : defaultColumns()) {
    char field[96];
    const char* gap = col == defaultColumns().front() ? "" : " ";
    const double v = col->value(p);
    if (col->present && !col->present(p)) {
      std::snprintf(field, sizeof field, "%s%*s", gap, col->width, col->absentWord);
    } else if (col->kind == ColumnKind::Integer) {
      std::snprintf(field, sizeof field, "%s%*lld", gap, col->width, static_cast<long long>(v));
    } else if (std::fabs(v) < 1e6) {
      std::snprintf(field, sizeof field, "%s%*.6f", gap, col->width, std::fabs(v) < 5e-7 ? 0.0 : v);
    } else {
      std::snprintf(field, sizeof field, "%s%*.6g", gap, col->width, v);
    }
    row += field;
  }
  return row + "\n";
}

// Every field of the table as the library's "%*.6f" writes it (the writer finds most of them
// on their millionths): values of every magnitude below a million, either sign, the ties of
// the seventh decimal (multiples of 1/128), the values around the last decimal shown, and
// positions without rates, in rows of every default column.
TEST(ReportWriters, TableFieldsAreTheLibrarysSixDecimals) {
  std::mt19937 random(1234);
  std::uniform_real_distribution<double> unit(-1, 1);
  std::uniform_int_distribution<int> power(-8, 5), ties(-12800000, 12800000), kind(0, 3);
  const auto value = [&]() -> double {
    switch (kind(random)) {
      case 0:
        return ties(random) / 128.0;
      case 1:
        return unit(random) * 1e-6;
      case 2:
        return unit(random) * 1e6;
      default:
        return unit(random) * std::pow(10.0, power(random));
    }
  };
  std::vector<Position> positions;
  for (int i = 0; i < 3000; ++i) {
    Position p;
    p.step = i;
    p.branch = i % 2 == 0 ? 1 : -1;
    for (double* field : {&p.travel,
                          &p.driverAngle,
                          &p.crankAngle,
                          &p.couplerAngle,
                          &p.rockerAngle,
                          &p.a.x,
                          &p.a.y,
                          &p.b.x,
                          &p.b.y,
                          &p.p.x,
                          &p.p.y,
                          &p.centre.x,
                          &p.centre.y,
                          &p.transmissionAngle,
                          &p.crankVelocity,
                          &p.couplerVelocity,
                          &p.rockerVelocity,
                          &p.crankAcceleration,
                          &p.couplerAcceleration,
                          &p.rockerAcceleration,
                          &p.pVelocity.x,
                          &p.pVelocity.y,
                          &p.pSpeed,
                          &p.pAcceleration.x,
                          &p.pAcceleration.y,
                          &p.pAccelerationMagnitude}) {
      *field = value();
    }
    p.centreExists = i % 17 != 0;
    p.ratesKnown = i % 23 != 0;
    positions.push_back(p);
  }
  std::ostringstream out;
  const std::unique_ptr<AnalysisWriter> writer = makeTableWriter(out);
  const Motion m = motion(Driver::Crank, 1);
  writer->begin(AnalysisReport{kCrankRocker, m, linkageFacts(kCrankRocker, m.driver)});
  for (const Position& p : positions) writer->position(p);
  writer->end(Summary{});
  const std::string text = out.str();

  std::size_t from = 0;
  for (const Position& p : positions) {
    const std::string row = "\n" + libraryTableRow(p);
    const std::size_t at = text.find(row, from);
    ASSERT_NE(at, std::string::npos) << "step " << p.step << ":" << row;
    from = at + row.size() - 1;
  }
}

// Whole rows in parts, as a file written with writev takes them; optionally refusing the
// parts from a given call on, as a full device does.
class PartsBuffer : public RowPartsBuffer {
 public:
  explicit PartsBuffer(int refuseFromCall = -1) : refuseFrom_(refuseFromCall) {}
  std::string text;
  int calls = 0;
  void writeRowParts(const std::string_view* parts, std::size_t count) override {
    if (calls++ == refuseFrom_) throw std::runtime_error("refused");
    for (std::size_t i = 0; i < count; ++i) {
      EXPECT_EQ(parts[i].empty() ? '\n' : parts[i].back(), '\n') << "a part ends a row";
      text += parts[i];
    }
  }

 protected:
  std::streamsize xsputn(const char* t, std::streamsize n) override {
    text.append(t, static_cast<std::size_t>(n));
    return n;
  }
  int_type overflow(int_type ch) override {
    if (!traits_type::eq_int_type(ch, traits_type::eof())) text += traits_type::to_char_type(ch);
    return traits_type::not_eof(ch);
  }

 private:
  int refuseFrom_;
};

// A long run written by the writer into a plain stream and into one that takes parts (more than
// three calls of them), each the expected text byte for byte.
template <typename MakeWriter>
void expectEveryRowInTurn(MakeWriter make, const AnalysisReport& report,
                          const std::vector<Position>& positions, const std::string& expected) {
  std::ostringstream plain;
  PartsBuffer parts;
  std::ostream partsStream(&parts);
  for (std::ostream* out : {static_cast<std::ostream*>(&plain), &partsStream}) {
    const std::unique_ptr<AnalysisWriter> writer = make(*out);
    writer->begin(report);
    for (const Position& p : positions) writer->position(p);
    writer->end(Summary{});
  }
  EXPECT_TRUE(plain.str() == expected);
  EXPECT_TRUE(parts.text == expected);
  EXPECT_GT(parts.calls, 3);
}

// The CSV of a long run (many batches, the small first ones and the larger ones after them,
// written by threads in parts) is, byte for byte, its header and every row written in turn,
// into a plain stream and into one that takes parts.
TEST(ReportWriters, LongCsvIsEveryRowInTurn) {
  std::vector<Position> positions;
  const Motion m = motion(Driver::Crank, 0.004);
  const AnalysisReport report{kCrankRocker, m, linkageFacts(kCrankRocker, m.driver)};
  analyseMotion(kCrankRocker, report.facts, m, [&](const Position& p) { positions.push_back(p); });
  ASSERT_GT(positions.size(), 80000u);
  std::string expected;
  for (const Column* col : defaultColumns()) {
    expected += (col == defaultColumns().front() ? "" : ",") + std::string(col->name);
  }
  expected += '\n';
  for (const Position& p : positions) {
    for (const Column* col : defaultColumns()) {
      if (col != defaultColumns().front()) expected += ',';
      if (!col->present || col->present(p)) appendNumber(expected, col->value(p));
    }
    expected += '\n';
  }
  expectEveryRowInTurn([](std::ostream& out) { return makeCsvWriter(out); }, report, positions,
                       expected);
}

// The table of a long run goes through the same pipeline as the CSV: its facts, then every row
// as the library writes it, in turn, then the summary, into a plain stream and one that takes
// parts.
TEST(ReportWriters, LongTableIsEveryRowInTurn) {
  std::vector<Position> positions;
  const Motion m = motion(Driver::Crank, 0.009);
  const AnalysisReport report{kCrankRocker, m, linkageFacts(kCrankRocker, m.driver)};
  analyseMotion(kCrankRocker, report.facts, m, [&](const Position& p) { positions.push_back(p); });
  ASSERT_GT(positions.size(), 40000u);
  std::ostringstream none;  // the facts and headings, and the line after the rows
  {
    const std::unique_ptr<AnalysisWriter> writer = makeTableWriter(none);
    writer->begin(report);
    writer->end(Summary{});
  }
  std::string expected = none.str();
  ASSERT_EQ(expected.back(), '\n');
  expected.pop_back();
  for (const Position& p : positions) expected += libraryTableRow(p);
  expected += '\n';
  expectEveryRowInTurn([](std::ostream& out) { return makeTableWriter(out); }, report, positions,
                       expected);
}

// A stream that fails in the middle of a long CSV: the failure comes out of the writer, on the
// caller's thread, and nothing after the last batch taken is written.
TEST(ReportWriters, LongCsvStopsAtAFailedWrite) {
  const Motion m = motion(Driver::Crank, 0.007);
  const AnalysisReport report{kCrankRocker, m, linkageFacts(kCrankRocker, m.driver)};
  PartsBuffer parts(2);
  std::ostream out(&parts);
  out.exceptions(std::ios::badbit);
  const std::unique_ptr<AnalysisWriter> writer = makeCsvWriter(out);
  writer->begin(report);
  EXPECT_THROW(
      {
        const Summary s = analyseMotion(kCrankRocker, report.facts, m,
                                        [&](const Position& p) { writer->position(p); });
        writer->end(s);
      },
      std::runtime_error);
  EXPECT_EQ(parts.calls, 3);
  ASSERT_FALSE(parts.text.empty());
  EXPECT_EQ(parts.text.back(), '\n');
  // The header and the first two batches of 2,048 rows.
  EXPECT_EQ(std::count(parts.text.begin(), parts.text.end(), '\n'), 1 + 2 * 2048);
}

}  // namespace
}  // namespace torvek::reports
