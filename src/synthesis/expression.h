// A function of x written as text ("log10(x)", "x^1.5 + sin(x)"), evaluated by muParser.
#pragma once

#include <string>

#include "synthesis/synthesis.h"

namespace torvek::synthesis {

// The expression as a function of x asked in batches (ys[i] = y(xs[i])), evaluated in this
// process one x after another under a lock. Throws TaskError when it does not parse, or when
// muParser cannot be loaded, and std::bad_alloc when memory runs out on the way. Evaluating it
// where it is undefined gives NaN, never a throw. For a process that uses the shared C++ runtime
// itself (the Python module, the tests).
BatchFunction compileExpression(const std::string& text);

// The same, compiled and evaluated by a helper process of its own that loads muParser (a batch
// in one round trip), for the program, which carries its own C++ runtime: loading muParser's
// libraries into it under memory pressure can end the process from inside the loader or the
// runtime, and an exception muParser lets out under memory pressure cannot be caught across the
// two runtimes. The helper ends with the function. Throws as compileExpression does
// (std::bad_alloc too when the helper cannot be started or ends unasked, which only the memory
// running out does), and std::system_error when the system refuses a process or a socket for
// other reasons (too many open files, too many processes). Call it before the program starts
// threads of its own.
BatchFunction compileExpressionApart(const std::string& text);

}  // namespace torvek::synthesis
