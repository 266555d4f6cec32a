// The writers' one CSV field and one JSON emitter: what is quoted and escaped, and JSON that a
// JSON reader reads back as what was written.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "reports/csv_text.h"
#include "reports/json_text.h"

namespace torvek::reports {
namespace {

// Runs tables of literal cases through the CSV and JSON writers and compares the text exactly, so
// a change of spacing or escape style fails as surely as a wrong value. The writers append to a
// string the caller owns. JSON strings are also parsed back.
TEST(CsvText, AFieldIsQuotedOnlyWhenItMustBeItsQuotesDoubled) {
  struct Case {
    const char* text;
    const char* field;
  };
  // A comma, quote, CR or LF forces quoting; a semicolon or empty text does not. A lone quote
  // becomes four: two enclosing, two for itself doubled.
  for (const Case& c : {Case{"crank-rocker", "crank-rocker"}, Case{"", ""},
                        Case{"a, b", "\"a, b\""}, Case{"say \"no\"", "\"say \"\"no\"\"\""},
                        Case{"two\nlines", "\"two\nlines\""}, Case{"cr\rhere", "\"cr\rhere\""},
                        Case{"semi;colon", "semi;colon"}, Case{"\"", "\"\"\"\""}}) {
    EXPECT_EQ(csvField(c.text), c.field) << c.text;
    std::string appended = "x,";
    // The text already in the string must survive the append.
    appendCsvField(appended, c.text);
    EXPECT_EQ(appended, std::string("x,") + c.field);
  }
}

TEST(JsonText, StringsAreEscapedAndReadBackAsWritten) {
  struct Case {
    std::string text;
    const char* json;
  };
  for (const Case& c :
       {Case{"plain", "\"plain\""}, Case{"a \"b\"", "\"a \\\"b\\\"\""},
        Case{"back\\slash", "\"back\\\\slash\""}, Case{"line\nend", "\"line\\u000aend\""},
        Case{"\t", "\"\\u0009\""}, Case{std::string("\x1f\x01", 2), "\"\\u001f\\u0001\""},
        Case{"\xc2\xb0 deg", "\"\xc2\xb0 deg\""}, Case{"", "\"\""}}) {
    std::string out;
    appendJsonString(out, c.text);
    EXPECT_EQ(out, c.json) << c.text;
    EXPECT_EQ(nlohmann::json::parse(out).get<std::string>(), c.text) << out;
  }
}

TEST(JsonText, NumbersInEitherDigitsAndNullForWhatJsonCannotHold) {
  struct Case {
    double value;
    const char* fifteen;
    const char* shortest;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // Fifteen digits round 0.1 + 0.2 to 0.3 and drop the sign of -0.0; the shortest form keeps both.
  for (const Case& c :
       {Case{0.1 + 0.2, "0.3", "0.30000000000000004"}, Case{2, "2", "2"}, Case{-0.0, "0", "-0"},
        Case{1e-7, "1e-07", "1e-07"}, Case{inf, "null", "null"}, Case{-inf, "null", "null"},
        Case{std::nan(""), "null", "null"}}) {
    std::string fifteen, shortest;
    appendJsonNumber(fifteen, c.value);
    appendJsonNumber(shortest, c.value, JsonDigits::Shortest);
    EXPECT_EQ(fifteen, c.fifteen) << c.value;
    EXPECT_EQ(shortest, c.shortest) << c.value;
  }
  std::string points;
  appendJsonPoint(points, {1.5, -inf});
  // Shortest also changes the separator, from "," to ", ".
  appendJsonPoint(points, {1.5, 0.1 + 0.2}, JsonDigits::Shortest);
  EXPECT_EQ(points, "[1.5,null][1.5, 0.30000000000000004]");
}

}  // namespace
}  // namespace torvek::reports
