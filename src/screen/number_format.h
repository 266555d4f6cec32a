// The two number formats of the console: the standard format of printNumber, and the
// numeric field "###.###" of the position table.
#pragma once

#include <cstddef>
#include <string>

namespace torvek {

// The standard format without the trailing blank that printNumber adds: a sign position
// ("-" or a blank), then seven significant digits at most in fixed or E form.
// 360 -> " 360", 0.5 -> " .5", -1e-8 -> "-1E-08", 1e7 -> " 1E+07", 0 -> " 0".
std::string standardNumberText(float value);

// The field "###.###": seven characters, right-aligned, three decimals; a value that does
// not fit is "%" and the number in full, or "%" and an E form with five significant digits.
// 1.5 -> "  1.500", -360 -> "%-360.000", 1000 -> "%1000.000".
std::string tableFieldText(float value);
// The field of a value below a million in magnitude whose fixed form fits ("%" and seven
// places at most), written to field, which must have room for kFixedFieldMax characters (all
// of them may be written); its length, or 0 (nothing written) for any other value.
inline constexpr std::size_t kFixedFieldMax = 16;
std::size_t fixedTableField(float value, char* field);
// The same field appended to text, without a string of its own for the common values.
void appendTableFieldText(float value, std::string& text);

}  // namespace torvek
