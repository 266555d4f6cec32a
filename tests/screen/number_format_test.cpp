// The standard number format and the table field "###.###", as tables of {value, text}.
#include "screen/number_format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <string>

namespace torvek {
namespace {

struct FormatCase {
  float value;
  const char* text;
};

TEST(StandardNumberText, FixedAndExponentForms) {
  const FormatCase cases[] = {
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {360.0f, " 360"},
      {0.5f, " .5"},
      {-2.5f, "-2.5"},
      {0.012f, " .012"},
      {0.1f, " .1"},
      {1e-7f, " .0000001"},
      {1e-8f, " 1E-08"},
      {-1e-8f, "-1E-08"},
      {2e7f, " 2E+07"},
      {1e7f, " 1E+07"},
      {9999999.5f, " 1E+07"},           // the float nearest to it is ten million itself
      {1.0f / 30.0f, " 3.333334E-02"},  // .033333335..., its seventh digit lies past 7 places
      {1234567.0f, " 1234567"},
      {9999999.0f, " 9999999"},
      {12345678.0f, " 1.234568E+07"},
      {250.0f, " 250"},
      {29.999998f, " 30"},  // 29.99999809...: the eighth digit 8 rounds up to 30
      {123.4567f, " 123.4567"},
      {-0.0001f, "-.0001"},
      {3.4028235e38f, " 3.402823E+38"},
      {1.4e-45f, " 1.401298E-45"},
      {100.0f, " 100"},
      {0.30000001f, " .3"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(standardNumberText(c.value), c.text) << "value " << c.value;
  }
}

TEST(StandardNumberText, HalfGoesAwayFromZeroOnSixteenDigits) {
  // 0.125 scaled into the seventh digit: 1.0000005 is not a float, but 8.0000005 rounds to
  // the float 8.00000095367431640625, whose eighth digit 9 rounds up.
  EXPECT_EQ(standardNumberText(8.0000005f), " 8.000001");
  // 1000000.5 is a float; its eighth significant digit is exactly 5: away from zero.
  EXPECT_EQ(standardNumberText(1000000.5f), " 1000001");
  EXPECT_EQ(standardNumberText(-1000000.5f), "-1000001");
  // 2000000.25: eighth digit 2, down.
  EXPECT_EQ(standardNumberText(2000000.25f), " 2000000");
}

TEST(TableFieldText, FieldsThatFit) {
  const FormatCase cases[] = {
      {0.0f, "  0.000"},
      {-0.0001f, " -0.000"},
      {-0.0004f, " -0.000"},
      {1.5f, "  1.500"},
      {-1.5f, " -1.500"},
      {360.0f, "360.000"},
      {-99.5f, "-99.500"},
      {1.0625f, "  1.063"},  // one and one sixteenth: exactly half, away
                             // from zero
      {-1.0625f, " -1.063"},
      {29.999998f, " 30.000"},  // the THETA of row 4 of a sweep in steps of
                                // 10
      {0.0005f, "  0.001"},     // the float is 0.000500000023748725..., above the half
      {0.0015f, "  0.002"},     // 0.00150000001304...
      {0.0025f, "  0.002"},     // 0.00249999994412..., below the half
      {999.9994f, "999.999"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(tableFieldText(c.value), c.text) << "value " << c.value;
  }
}

TEST(TableFieldText, FieldsThatDoNotFit) {
  const FormatCase cases[] = {
      {-360.0f, "%-360.000"},
      {1000.0f, "%1000.000"},
      {999.9996f, "%1000.000"},  // rounds up to a fourth integer digit
      {-1000.0f, "%-1000.000"},
      {1234567.0f, "%1234567.000"},  // seven integer digits: the percent and 11 characters
      {-123456.5f, "%-123456.500"},
      {123456789.0f, "% 12.346E+07"},  // the float 123456792: twelve characters in all
      {-12345678.0f, "%-12.346E+06"},
      {-1234567.0f, "%-12.346E+05"},   // sign and seven digits exceed the field by five
      {999999900.0f, "% 10.000E+08"},  // five significant digits carry into a new power
      {3.4028235e38f, "% 34.028E+37"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(tableFieldText(c.value), c.text) << "value " << c.value;
  }
}

// Ties of the thousandths and the largest values that still take the fixed form.
TEST(TableFieldText, FieldsAtTheEdgesOfTheFixedForm) {
  const FormatCase cases[] = {
      {0.0625f, "  0.063"},             // one sixteenth: a thousandth and a half, away from 0
      {-0.0625f, " -0.063"},            //
      {1.0e-45f, "  0.000"},            // the smallest float
      {999999.9375f, "%999999.938"},    // the last float below a million, its half away
      {-999999.9375f, "%-999999.938"},  // a sign and six digits still fit the fixed form
      {1000000.0f, "%1000000.000"},     //
      {-1000000.0f, "%-10.000E+05"},    // a sign and seven digits do not
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(tableFieldText(c.value), c.text) << "value " << c.value;
  }
}

// Every field of the fixed form against the field written from the value's thousandths found in
// extended (a float times 1000 is exact there) and rounded a half away from zero: values of
// every magnitude up to a million, either sign, and the ties of multiples of 1/16.
TEST(TableFieldText, FixedFieldsAreTheRoundedThousandths) {
  std::mt19937 random(77);
  std::uniform_real_distribution<float> unit(0, 1);
  std::uniform_int_distribution<int> power(-8, 6), sixteenths(-16000000, 16000000);
  for (int i = 0; i < 300000; ++i) {
    float value = i % 3 == 0 ? static_cast<float>(sixteenths(random)) / 16
                             : unit(random) * std::pow(10.0f, static_cast<float>(power(random)));
    if (i % 2 == 1) value = -value;
    const long double scaled = std::fabs(static_cast<long double>(value)) * 1000;
    const auto thousandths = static_cast<long long>(std::floor(scaled + 0.5L));
    std::string text = std::to_string(thousandths / 1000) + "." +
                       std::to_string(1000 + thousandths % 1000).substr(1);
    if (value < 0) text = "-" + text;
    text = text.size() <= 7 ? std::string(7 - text.size(), ' ') + text : "%" + text;
    char field[kFixedFieldMax];
    const std::size_t length = fixedTableField(value, field);
    if (text.size() > 12 || std::fabs(value) >= 1e6f) {
      EXPECT_EQ(length, 0u) << value;
      continue;
    }
    ASSERT_EQ(std::string(field, length), text) << "value " << value;
  }
}

}  // namespace
}  // namespace torvek
