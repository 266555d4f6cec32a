// muParser through its C interface, loaded when the first expression is compiled: no exception
// and no C++ object crosses into it, and a run without an expression never loads the library.
// The program compiles and evaluates its expressions in a helper process of its own (below).
#include "synthesis/expression.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>

#include "base/message_text.h"
#include "synthesis/synthesis.h"

#ifndef TORVEK_MUPARSER_LIBRARY
#define TORVEK_MUPARSER_LIBRARY "libmuparser.so.2"
#endif

namespace torvek::synthesis {

namespace {

using Handle = void*;

// muParser's code for a failure that is not the expression's: what its C interface records
// when something other than its own error came out of the parser, such as std::bad_alloc.
constexpr int kInternalError = 39;

struct MuParser {
  Handle (*create)(int) = nullptr;
  void (*release)(Handle) = nullptr;
  void (*setExpr)(Handle, const char*) = nullptr;
  double (*eval)(Handle) = nullptr;
  void (*defineVar)(Handle, const char*, double*) = nullptr;
  int (*error)(Handle) = nullptr;
  void (*errorReset)(Handle) = nullptr;
  const char* (*errorMessage)(Handle) = nullptr;
  int (*errorCode)(Handle) = nullptr;
  std::string problem;
  bool outOfMemory = false;  // the library could not be loaded for want of memory
};

const MuParser& library() {
  static MuParser parser;
  static std::once_flag once;
  std::call_once(once, [] {
    errno = 0;
    void* so = ::dlopen(TORVEK_MUPARSER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!so) {
      const int error = errno;
      const char* why = ::dlerror();
      parser.outOfMemory =
          error == ENOMEM || (why && std::strstr(why, "Cannot allocate memory") != nullptr);
      if (parser.outOfMemory) return;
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
    bind(parser.errorCode, "mupGetErrorCode");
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

// How compiling went.
enum class Verdict : char {
  Compiled = 'c',
  Refused = 'r',      // the expression does not parse: muParser's words follow
  Unavailable = 'u',  // muParser cannot be had: why follows
  OutOfMemory = 'm',
};

struct Outcome {
  Verdict verdict = Verdict::Compiled;
  std::string words;
};

// Compiles the text into `compiled` (its api set). Parsing happens on the first evaluation.
Outcome compileInto(Compiled& compiled, const std::string& text) {
  const MuParser& api = *compiled.api;
  compiled.handle = api.create(0);  // muBASETYPE_FLOAT
  if (!compiled.handle) return {Verdict::OutOfMemory, {}};
  // Defining the variable fails only for want of memory; its complaint would otherwise come
  // back as "x" being an unexpected token.
  api.defineVar(compiled.handle, "x", &compiled.x);
  if (api.error(compiled.handle)) return {Verdict::OutOfMemory, {}};
  api.setExpr(compiled.handle, text.c_str());
  compiled.x = 1;
  api.eval(compiled.handle);
  if (!api.error(compiled.handle)) return {};
  const int code = api.errorCode(compiled.handle);
  std::string message = api.errorMessage(compiled.handle);
  api.errorReset(compiled.handle);
  // An internal error without an assertion's words is an exception that was not muParser's
  // own caught by its C interface: memory ran out inside it.
  if (code == kInternalError && message.rfind("Assertion", 0) != 0) {
    return {Verdict::OutOfMemory, {}};
  }
  return {Verdict::Refused, std::move(message)};
}

double evaluate(Compiled& compiled, double x) {
  compiled.x = x;
  const double y = compiled.api->eval(compiled.handle);
  if (compiled.api->error(compiled.handle)) {
    compiled.api->errorReset(compiled.handle);
    return std::nan("");
  }
  return y;
}

[[noreturn]] void throwRefusal(const std::string& text, const Outcome& outcome) {
  if (outcome.verdict == Verdict::OutOfMemory) throw std::bad_alloc();
  if (outcome.verdict == Verdict::Unavailable) throw TaskError{outcome.words};
  throw TaskError{"the function \"" + shortQuote(text) + "\" does not parse: " + outcome.words};
}

// muParser takes expressions shorter than this many characters.
constexpr std::size_t kLongestExpression = 19999;

void refuseEmpty(const std::string& text) {
  if (text.find_first_not_of(" \t") == std::string::npos) {
    throw TaskError{"the function is empty"};
  }
  if (text.size() > kLongestExpression) {
    throw TaskError{"the function \"" + shortQuote(text) +
                    "\" is too long: " + std::to_string(text.size()) + " characters, at most " +
                    std::to_string(kLongestExpression)};
  }
}

}  // namespace

BatchFunction compileExpression(const std::string& text) {
  const MuParser& api = library();
  if (api.outOfMemory) throw std::bad_alloc();
  if (!api.problem.empty()) throw TaskError{api.problem};
  refuseEmpty(text);
  auto compiled = std::make_shared<Compiled>();
  compiled->api = &api;
  const Outcome outcome = compileInto(*compiled, text);
  if (outcome.verdict != Verdict::Compiled) throwRefusal(text, outcome);
  return [compiled](std::span<const double> xs, std::span<double> ys) {
    std::lock_guard<std::mutex> hold(compiled->lock);
    for (std::size_t i = 0; i < xs.size(); ++i) ys[i] = evaluate(*compiled, xs[i]);
  };
}

// ---- The helper process
//
// Forked from the program before it has threads, it loads muParser, compiles the text and
// answers one byte (a Verdict), followed for a refusal by the length and the words; then it
// answers every batch the program sends (the count n, 8 bytes, and n values of x, 8 bytes each)
// with the n values of y, until the program closes its end. A batch holds at most kMostInBatch
// values, so the helper's memory stays small. Whatever ends it early (the loader or the runtime out
// of memory, which they report by ending the process) the program sees as the end of the socket.

#ifndef __EMSCRIPTEN__
namespace {

constexpr std::uint64_t kMostInBatch = 4096;

bool sendAll(int fd, const void* data, std::size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t sent = ::send(fd, at, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    at += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

bool receiveAll(int fd, void* data, std::size_t size) {
  char* at = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t got = ::recv(fd, at, size, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    at += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

// In the helper: nothing of its own reaches the program's terminal or streams (the runtime's
// and the loader's last words included), and the stop signals are the program's to act on.
void quietHelper() {
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  for (int fd = 0; fd <= 2; ++fd) {
    if (null >= 0) {
      ::dup2(null, fd);
    } else {
      ::close(fd);
    }
  }
  if (null > 2) ::close(null);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) ::signal(signal, SIG_IGN);
}

[[noreturn]] void serve(int fd, const std::string& text) {
  quietHelper();
  Compiled compiled;
  Outcome outcome;
  const MuParser& api = library();
  if (api.outOfMemory) {
    outcome.verdict = Verdict::OutOfMemory;
  } else if (!api.problem.empty()) {
    outcome = {Verdict::Unavailable, api.problem};
  } else {
    compiled.api = &api;
    outcome = compileInto(compiled, text);
  }
  const char verdict = static_cast<char>(outcome.verdict);
  const auto length = static_cast<std::uint32_t>(outcome.words.size());
  bool going = sendAll(fd, &verdict, 1);
  const bool worded =
      outcome.verdict == Verdict::Refused || outcome.verdict == Verdict::Unavailable;
  if (going && worded) {
    going = sendAll(fd, &length, sizeof length) &&
            sendAll(fd, outcome.words.data(), outcome.words.size());
  }
  if (outcome.verdict != Verdict::Compiled) going = false;
  static double values[kMostInBatch];  // not on the heap: nothing here may throw
  std::uint64_t count = 0;
  while (going && receiveAll(fd, &count, sizeof count) && count <= kMostInBatch &&
         receiveAll(fd, values, count * sizeof(double))) {
    for (std::uint64_t i = 0; i < count; ++i) values[i] = evaluate(compiled, values[i]);
    going = sendAll(fd, values, count * sizeof(double));
  }
  ::_exit(0);
}

[[noreturn]] void refusedBySystem(int error, const char* what) {
  if (error == ENOMEM || error == ENOBUFS) throw std::bad_alloc();
  throw std::system_error(error, std::generic_category(), what);
}

struct Helper {
  int fd = -1;
  pid_t pid = -1;
  std::mutex lock;  // one question at a time
  ~Helper() {
    if (fd >= 0) ::close(fd);  // the helper sees the end and leaves
    if (pid > 0) {
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
  }
};

}  // namespace
#endif

BatchFunction compileExpressionApart(const std::string& text) {
#ifdef __EMSCRIPTEN__
  return compileExpression(text);  // no processes there (and no muParser either)
#else
  refuseEmpty(text);
  auto helper = std::make_shared<Helper>();
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    refusedBySystem(errno, "cannot start the expression's evaluator");
  }
  helper->fd = ends[0];
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int error = errno;
    ::close(ends[1]);
    refusedBySystem(error, "cannot start the expression's evaluator");
  }
  if (pid == 0) {
    ::close(ends[0]);
    // Whatever happens in the helper ends it there: nothing it throws may unwind into the
    // program's own code, which runs on in the parent. The parent sees the socket close.
    try {
      serve(ends[1], text);
    } catch (...) {
    }
    ::_exit(1);
  }
  helper->pid = pid;
  ::close(ends[1]);
  char verdict = 0;
  if (!receiveAll(helper->fd, &verdict, 1)) throw std::bad_alloc();
  Outcome outcome{static_cast<Verdict>(verdict), {}};
  if (outcome.verdict == Verdict::Refused || outcome.verdict == Verdict::Unavailable) {
    std::uint32_t length = 0;
    if (!receiveAll(helper->fd, &length, sizeof length)) throw std::bad_alloc();
    outcome.words.resize(length);
    if (!receiveAll(helper->fd, outcome.words.data(), length)) throw std::bad_alloc();
  } else if (outcome.verdict != Verdict::Compiled) {
    throw std::bad_alloc();
  }
  if (outcome.verdict != Verdict::Compiled) throwRefusal(text, outcome);
  return [helper](std::span<const double> xs, std::span<double> ys) {
    std::lock_guard<std::mutex> hold(helper->lock);
    for (std::size_t at = 0; at < xs.size(); at += kMostInBatch) {
      const std::uint64_t count = std::min<std::uint64_t>(kMostInBatch, xs.size() - at);
      const std::size_t bytes = count * sizeof(double);
      if (!sendAll(helper->fd, &count, sizeof count) ||
          !sendAll(helper->fd, xs.data() + at, bytes) ||
          !receiveAll(helper->fd, ys.data() + at, bytes)) {
        throw std::bad_alloc();  // the helper ended: only the memory running out ends it
      }
    }
  };
#endif
}

}  // namespace torvek::synthesis
