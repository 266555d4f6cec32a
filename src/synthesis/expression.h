// A function of x written as text ("log10(x)", "x^1.5 + sin(x)"), evaluated by muParser.
#pragma once

#include <functional>
#include <string>

namespace torvek::synthesis {

// The expression as a function of x. Throws TaskError when it does not parse, or when muParser
// cannot be loaded. Evaluating it where it is undefined gives NaN, never a throw.
std::function<double(double)> compileExpression(const std::string& text);

}  // namespace torvek::synthesis
