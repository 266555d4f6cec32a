// Reading the fields of a typed line: numbers in their written forms, texts, separators, and
// the three kinds of refusal.
#include "screen/field_parser.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

namespace torvek {
namespace {

// Each test hands parseFields a line and the kinds of field expected in it, then checks the
// outcome before it looks at any value. The tables for numbers share one test body and the table
// for texts has another; the tests at the end mix kinds and faults in one line.
constexpr FieldKind kOneNumber[] = {FieldKind::Number};
constexpr FieldKind kTwoNumbers[] = {FieldKind::Number, FieldKind::Number};
constexpr FieldKind kOneText[] = {FieldKind::Text};

// The spans refer to arrays at namespace scope, so they stay valid after the return. Any count
// other than 1 gives two fields.
std::span<const FieldKind> numbers(int count) {
  return count == 1 ? std::span<const FieldKind>(kOneNumber)
                    : std::span<const FieldKind>(kTwoNumbers);
}

struct NumberCase {
  std::string line;
  int fields;  // 1 or 2
  ParseOutcome outcome;
  std::vector<float> values;  // when accepted
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of NumberCase.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const NumberCase& c, std::ostream* os) {
  *os << '"' << c.line << "\" / " << c.fields;
}

class NumberFields : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberFields, ReadAsWritten) {
  const NumberCase& c = GetParam();
  ParsedLine parsed = parseFields(c.line, numbers(c.fields));
  ASSERT_EQ(parsed.outcome, c.outcome);
  if (c.outcome != ParseOutcome::Accepted) {
    // A line that is not accepted gives no values at all, even when an earlier field was good, as
    // in "2,1E39".
    EXPECT_TRUE(parsed.values.empty());
    return;
  }
  ASSERT_EQ(parsed.values.size(), c.values.size());
  for (std::size_t i = 0; i < c.values.size(); ++i) {
    // The comparison is exact, so a result that is one float off fails.
    EXPECT_EQ(parsed.values[i].number, c.values[i]) << "field " << i;
  }
}

using enum ParseOutcome;

// Blanks inside a number are dropped, so "1 2" reads as 12. An empty field counts as 0, but the
// number of commas must match: for two fields "," before or after a 5 is enough, while an empty
// line is refused.
INSTANTIATE_TEST_SUITE_P(
    Separators, NumberFields,
    ::testing::Values(NumberCase{" 1 2 , 3 ", 2, Accepted, {12, 3}},
                      NumberCase{"1,2,3", 2, Refused, {}}, NumberCase{"1,2", 1, Refused, {}},
                      NumberCase{"", 1, Accepted, {0}}, NumberCase{"   ", 1, Accepted, {0}},
                      NumberCase{"", 2, Refused, {}}, NumberCase{",5", 2, Accepted, {0, 5}},
                      NumberCase{"5,", 2, Accepted, {5, 0}}, NumberCase{"5 ;6", 2, Refused, {}},
                      NumberCase{"abc", 2, Refused, {}}, NumberCase{"y", 1, Refused, {}},
                      NumberCase{"E5", 1, Refused, {}}, NumberCase{"1.2.3", 1, Refused, {}},
                      NumberCase{"1-2", 1, Refused, {}}));

// D marks an exponent just as E does, and an exponent without digits counts as zero, so "3E" is 3.
// Values too small for a float are no error: 1E-50 becomes 0, and 1E-40 keeps its subnormal value.
INSTANTIATE_TEST_SUITE_P(
    Decimal, NumberFields,
    ::testing::Values(
        NumberCase{"- 2 . 5", 1, Accepted, {-2.5f}}, NumberCase{"\t\n 7", 1, Accepted, {7}},
        NumberCase{"+.5", 1, Accepted, {0.5f}}, NumberCase{"-.", 1, Accepted, {0}},
        NumberCase{"360.", 1, Accepted, {360}}, NumberCase{"0.1", 1, Accepted, {0.1f}},
        NumberCase{"1.5E2", 1, Accepted, {150}}, NumberCase{"1.5e+2", 1, Accepted, {150}},
        NumberCase{"25D-1", 1, Accepted, {2.5f}}, NumberCase{"25d - 1", 1, Accepted, {2.5f}},
        NumberCase{"3E", 1, Accepted, {3}}, NumberCase{"-1E-8", 1, Accepted, {-1e-8f}},
        NumberCase{"1E-50", 1, Accepted, {0}}, NumberCase{"1E-40", 1, Accepted, {1e-40f}}));

// The exponent 99999999999 does not fit a 32-bit integer and must still end as Overflow, not wrap
// round to some small power.
INSTANTIATE_TEST_SUITE_P(
    FloatRange, NumberFields,
    ::testing::Values(NumberCase{"1E39", 1, Overflow, {}}, NumberCase{"-1E39", 1, Overflow, {}},
                      NumberCase{"1E99999999999", 1, Overflow, {}},
                      NumberCase{"2,1E39", 2, Overflow, {}},
                      // Just below half an ulp above the largest float it still rounds to it.
                      NumberCase{"3.4028235E38", 1, Accepted, {FLT_MAX}},
                      NumberCase{"3.4028236E38", 1, Overflow, {}}));

// The marks % and & take whole numbers written with digits alone, so 1E2% and "1.&" mismatch
// although their values are whole. Out of range for % is a TypeMismatch too, not an Overflow. A
// second mark is refused.
INSTANTIATE_TEST_SUITE_P(TypeMarks, NumberFields,
                         ::testing::Values(NumberCase{"2.5!", 1, Accepted, {2.5f}},
                                           NumberCase{"2.5E1#", 1, Accepted, {25}},
                                           NumberCase{"-32768%", 1, Accepted, {-32768}},
                                           NumberCase{"32767%", 1, Accepted, {32767}},
                                           NumberCase{"32768%", 1, TypeMismatch, {}},
                                           NumberCase{"1.5%", 1, TypeMismatch, {}},
                                           NumberCase{"1E2%", 1, TypeMismatch, {}},
                                           NumberCase{"100000&", 1, Accepted, {100000}},
                                           NumberCase{"1.&", 1, TypeMismatch, {}},
                                           NumberCase{"7% ,8!", 2, Accepted, {7, 8}},
                                           NumberCase{"7!!", 1, Refused, {}}));

// The digits form a 16-bit pattern read as a signed number: &H8000 is 32768 - 65536 = -32768, and
// &177777 is 65535 - 65536 = -1. A 17th bit overflows. Without a letter the digits are octal, so
// &17 is 15. Unlike in decimal numbers, a blank between the digits is refused.
INSTANTIATE_TEST_SUITE_P(
    HexadecimalAndOctal, NumberFields,
    ::testing::Values(
        NumberCase{"&H1F", 1, Accepted, {31}}, NumberCase{"&h1f", 1, Accepted, {31}},
        NumberCase{"  &H7FFF", 1, Accepted, {32767}}, NumberCase{"&H8000", 1, Accepted, {-32768}},
        NumberCase{"&HFFFF", 1, Accepted, {-1}}, NumberCase{"&H10000", 1, Overflow, {}},
        NumberCase{"&O17", 1, Accepted, {15}}, NumberCase{"&o17", 1, Accepted, {15}},
        NumberCase{"&17", 1, Accepted, {15}}, NumberCase{"&177777", 1, Accepted, {-1}},
        NumberCase{"&O200000", 1, Overflow, {}}, NumberCase{"&H1F%", 1, Accepted, {31}},
        NumberCase{"&H1F , &10", 2, Accepted, {31, 8}}, NumberCase{"&O8", 1, Refused, {}},
        NumberCase{"&H1 F", 1, Refused, {}}));

// Rounded once, from the decimal text to the float: 1 + 2^-24 + 2^-70 lies above the halfway
// point between 1 and the next float, but a detour through double would land on the halfway
// point itself and then round to even, giving 1.
TEST(NumberFields, RoundStraightFromTheDecimalText) {
  ParsedLine parsed = parseFields("1.0000000596046447755", kOneNumber);
  ASSERT_EQ(parsed.outcome, Accepted);
  // nextafter gives 1 + 2^-23, the float directly above 1.
  EXPECT_EQ(parsed.values[0].number, std::nextafter(1.0f, 2.0f));
}

// The text is compared only when the line is accepted; for a refusal it stays empty.
struct TextCase {
  std::string line;
  ParseOutcome outcome;
  std::string text;
};

void PrintTo(const TextCase& c, std::ostream* os) {
  *os << '"' << c.line << '"';
}

class TextFields : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextFields, ReadAsWritten) {
  const TextCase& c = GetParam();
  ParsedLine parsed = parseFields(c.line, kOneText);
  ASSERT_EQ(parsed.outcome, c.outcome);
  if (c.outcome == Accepted) {
    ASSERT_EQ(parsed.values.size(), 1u);
    EXPECT_EQ(parsed.values[0].text, c.text);
  }
}

// Unquoted text loses its outer blanks and keeps the inner ones; quotes protect blanks and commas.
// A quote left open runs to the end of the line, its last blank included. A quote that does not
// begin the field is an ordinary character. After a closing quote more text is refused, and bytes
// above 0x7F pass unchanged.
INSTANTIATE_TEST_SUITE_P(
    OneText, TextFields,
    ::testing::Values(TextCase{"  y  ", Accepted, "y"}, TextCase{"", Accepted, ""},
                      TextCase{"Crank Rocker", Accepted, "Crank Rocker"},
                      TextCase{"\"a, b\"", Accepted, "a, b"},
                      TextCase{" \" a \"  ", Accepted, " a "},
                      TextCase{"\"open to the end ", Accepted, "open to the end "},
                      TextCase{"say \"hi\"", Accepted, "say \"hi\""}, TextCase{"a, b", Refused, ""},
                      TextCase{"\"a\" b", Refused, ""},
                      TextCase{"\xB0\xE1 x", Accepted, "\xB0\xE1 x"}));

// The comma in "x,y" belongs to the text, so a line cannot be split at its commas before the
// quotes are read. The blank in "1 0" is dropped because that field is a number.
TEST(MixedFields, TextThenNumberFollowTheirOwnRules) {
  constexpr FieldKind kinds[] = {FieldKind::Text, FieldKind::Number, FieldKind::Text};
  ParsedLine parsed = parseFields("\"x,y\" , 1 0 ,  Yes ", kinds);
  ASSERT_EQ(parsed.outcome, Accepted);
  ASSERT_EQ(parsed.values.size(), 3u);
  EXPECT_EQ(parsed.values[0].text, "x,y");
  EXPECT_EQ(parsed.values[1].number, 10);
  EXPECT_EQ(parsed.values[2].text, "Yes");
}

// The same three faults appear in both orders, so the leftmost one decides and no kind of refusal
// outranks another.
TEST(MixedFields, TheFirstFaultingFieldNamesTheRefusal) {
  constexpr FieldKind kinds[] = {FieldKind::Number, FieldKind::Number, FieldKind::Number};
  EXPECT_EQ(parseFields("1.5%,1E39,x", kinds).outcome, TypeMismatch);
  EXPECT_EQ(parseFields("x,1E39,1.5%", kinds).outcome, Refused);
}

}  // namespace
}  // namespace torvek
