// The CSV writer on a session: what has reached the sink at each flush, and whole rows only.
#include "output/csv_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "control/driver.h"
#include "output/key_recorder.h"
#include "output/session_formats.h"
#include "reports/formats.h"
#include "support/test_support.h"

namespace torvek {
namespace {

// Keeps the text as it stood at every flush.
class FlushLog final : public OutputSink {
 public:
  void write(std::string_view text) override { text_ += text; }
  void flush() override { flushed.push_back(text_); }
  std::vector<std::string> flushed;

 private:
  std::string text_;
};

std::size_t lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(CsvTable, EveryPrintedRowIsFlushedAtThePauseAfterItAndNoHalfRowEver) {
  testing::ScriptedSurface surface;
  // 37 rows, pauses after rows 16 and 32, then the script runs out at the first pause wait
  // after the sweep.
  surface.type("2\n0,0\n1,3\n4,0\n2,3\nn\nn\n\n\n\n\n");
  FlushLog csvSink;
  FlushLog keySink;
  CsvTableWriter csv(csvSink);
  KeyRecorder keys(keySink);
  SessionObserver* observers[] = {&csv, &keys};
  EXPECT_EQ(runProgram(surface, observers), 3);
  ASSERT_FALSE(csvSink.flushed.empty());
  std::vector<std::size_t> rowsAtFlush;
  for (const std::string& text : csvSink.flushed) {
    ASSERT_TRUE(text.empty() || text.back() == '\n') << "a flush cut a row";
    rowsAtFlush.push_back(lines(text) - 1);  // the header apart
  }
  // The dialogue's waits flush nothing new; the pauses come after rows 16 and 32; the sweep's
  // end and the graphics prompt after row 37.
  EXPECT_NE(std::find(rowsAtFlush.begin(), rowsAtFlush.end(), 16u), rowsAtFlush.end());
  EXPECT_NE(std::find(rowsAtFlush.begin(), rowsAtFlush.end(), 32u), rowsAtFlush.end());
  EXPECT_EQ(rowsAtFlush.back(), 37u);
  // Keys are on their way at every line end and every wait: the last flush has them all.
  EXPECT_EQ(keySink.flushed.back(),
            std::string(kRecordedScriptHeading) + "2\n0,0\n1,3\n4,0\n2,3\nn\nn\n\n\n\n\n");
}

// The session's --csv writer is the registry's: the "csv" row is the one format that says it
// writes the position tables, and its writer gives the bytes of the session's own CSV writer.
TEST(CsvTable, TheSessionsWriterIsTheRegistrysCsvRow) {
  for (const reports::Format& f : reports::formats()) {
    const bool tables = (f.kinds & reports::kSessionTables) != 0;
    EXPECT_EQ(tables, std::string(f.name) == "csv") << f.name;
    EXPECT_EQ(sessionWriter(f.name) != nullptr, tables) << f.name;
  }
  const char* script = "2\n0,0\n1,3\n4,0\n2,3\nn\nn\n\n\n\n\n";
  FlushLog direct, registry;
  {
    testing::ScriptedSurface surface;
    surface.type(script);
    CsvTableWriter csv(direct);
    SessionObserver* observers[] = {&csv};
    runProgram(surface, observers);
  }
  {
    testing::ScriptedSurface surface;
    surface.type(script);
    const auto csv = sessionWriter("csv")(registry);
    SessionObserver* observers[] = {csv.get()};
    runProgram(surface, observers);
  }
  ASSERT_FALSE(direct.flushed.empty());
  EXPECT_EQ(registry.flushed, direct.flushed);
}

TEST(CsvTable, NumbersAreShortestAndReadBackAsTheSameFloat) {
  EXPECT_EQ(csvNumber(0.1f), "0.1");
  EXPECT_EQ(csvNumber(-0.0f), "-0");
  EXPECT_EQ(csvNumber(1e-45f), "1e-45");
  EXPECT_EQ(csvNumber(3.4028235e38f), "3.4028235e+38");
  EXPECT_EQ(csvNumber(29.999998f), "29.999998");
}

}  // namespace
}  // namespace torvek
