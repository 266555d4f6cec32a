// muParser through its C interface, loaded when the first expression is compiled: no exception
// and no C++ object crosses into it, so the program keeps its own C++ runtime, and a run
// without an expression never loads the library.
#include "synthesis/expression.h"

#include <dlfcn.h>

#include <cmath>
#include <memory>
#include <mutex>

#include "synthesis/synthesis.h"

#ifndef TORVEK_MUPARSER_LIBRARY
#define TORVEK_MUPARSER_LIBRARY "libmuparser.so.2"
#endif

namespace torvek::synthesis {

namespace {

using Handle = void*;

struct MuParser {
  Handle (*create)(int) = nullptr;
  void (*release)(Handle) = nullptr;
  void (*setExpr)(Handle, const char*) = nullptr;
  double (*eval)(Handle) = nullptr;
  void (*defineVar)(Handle, const char*, double*) = nullptr;
  int (*error)(Handle) = nullptr;
  void (*errorReset)(Handle) = nullptr;
  const char* (*errorMessage)(Handle) = nullptr;
  std::string problem;
};

const MuParser& library() {
  static MuParser parser;
  static std::once_flag once;
  std::call_once(once, [] {
    void* so = ::dlopen(TORVEK_MUPARSER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!so) {
      const char* why = ::dlerror();
      parser.problem = std::string("expressions need muParser (") + TORVEK_MUPARSER_LIBRARY +
                       "): " + (why ? why : "not found");
      return;
    }
    auto bind = [&](auto& slot, const char* name) {
      slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(::dlsym(so, name));
      if (!slot && parser.problem.empty()) {
        parser.problem = std::string("muParser has no ") + name;
      }
    };
    bind(parser.create, "mupCreate");
    bind(parser.release, "mupRelease");
    bind(parser.setExpr, "mupSetExpr");
    bind(parser.eval, "mupEval");
    bind(parser.defineVar, "mupDefineVar");
    bind(parser.error, "mupError");
    bind(parser.errorReset, "mupErrorReset");
    bind(parser.errorMessage, "mupGetErrorMsg");
  });
  return parser;
}

struct Compiled {
  const MuParser* api = nullptr;
  Handle handle = nullptr;
  double x = 0;
  std::mutex lock;  // one parser, one variable: evaluations one at a time
  ~Compiled() {
    if (handle) api->release(handle);
  }
};

}  // namespace

std::function<double(double)> compileExpression(const std::string& text) {
  const MuParser& api = library();
  if (!api.problem.empty()) throw TaskError{api.problem};
  if (text.find_first_not_of(" \t") == std::string::npos) {
    throw TaskError{"the function is empty"};
  }
  auto compiled = std::make_shared<Compiled>();
  compiled->api = &api;
  compiled->handle = api.create(0);  // muBASETYPE_FLOAT
  if (!compiled->handle) throw TaskError{"muParser cannot make a parser"};
  api.defineVar(compiled->handle, "x", &compiled->x);
  api.setExpr(compiled->handle, text.c_str());
  // muParser parses on the first evaluation; its complaint names what is wrong.
  compiled->x = 1;
  api.eval(compiled->handle);
  if (api.error(compiled->handle)) {
    std::string message = api.errorMessage(compiled->handle);
    api.errorReset(compiled->handle);
    throw TaskError{"the function \"" + text + "\" does not parse: " + message};
  }
  return [compiled](double x) {
    std::lock_guard<std::mutex> hold(compiled->lock);
    compiled->x = x;
    const double y = compiled->api->eval(compiled->handle);
    if (compiled->api->error(compiled->handle)) {
      compiled->api->errorReset(compiled->handle);
      return std::nan("");
    }
    return y;
  };
}

}  // namespace torvek::synthesis
