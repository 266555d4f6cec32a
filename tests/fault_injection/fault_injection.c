/* A library to preload into the program under test that makes one chosen call fail, so that
 * every allocation and every write of a session can be made to fail in turn.
 *
 *   TORVEK_FAULT=CLASS:N[:MODE]   fail the Nth call of CLASS (counted from 1, from the start of
 *                                 main): malloc (malloc, calloc, realloc, aligned allocations,
 *                                 and so operator new), write (write, writev), close, rename
 *                                 (rename, renameat, renameat2), fflush, ftruncate.
 *                                 MODE: enospc (the default for write), eio, or short (write
 *                                 only: half the bytes are written, and the next write of the
 *                                 class fails with EIO). An allocation fails with ENOMEM; a
 *                                 close closes the descriptor and then reports EIO, as Linux does.
 *   TORVEK_FAULT_COUNT=FILE       at the end, write "CLASS COUNT" lines for every class to FILE.
 *
 * Writes and closes of standard error are neither counted nor failed: the program's one line
 * of failure must reach the test. Everything before main (the loader, static constructors) is
 * left alone as well: counting starts when main does. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

enum { kMalloc, kWrite, kClose, kRename, kFflush, kFtruncate, kClasses };
static const char* const kClassNames[kClasses] = {"malloc", "write",  "close",
                                                  "rename", "fflush", "ftruncate"};
enum { kEnospc, kEio, kShort };

static int armed;             /* counting: main has started */
static long counts[kClasses]; /* calls so far */
static int faultClass = -1;   /* the class to fail, or -1 */
static long faultAt;          /* the call to fail */
static int faultMode = kEnospc;
static int shortPending; /* a half write was made: the next write fails */
static char countPath[4096];

extern void* __libc_malloc(size_t);
extern void* __libc_calloc(size_t, size_t);
extern void* __libc_realloc(void*, size_t);
extern void* __libc_memalign(size_t, size_t);

/* Whether this call of the class is the one to fail; counts it. */
static int failsNow(int class) {
  if (!armed) return 0;
  const long n = __atomic_add_fetch(&counts[class], 1, __ATOMIC_RELAXED);
  return class == faultClass && n == faultAt;
}

static int errorOf(int mode) {
  return mode == kEio || mode == kShort ? EIO : ENOSPC;
}

static void parseFault(const char* text) {
  char name[32];
  size_t i = 0;
  while (text[i] != '\0' && text[i] != ':' && i + 1 < sizeof name) {
    name[i] = text[i];
    ++i;
  }
  name[i] = '\0';
  if (text[i] != ':') return;
  for (int c = 0; c < kClasses; ++c) {
    if (strcmp(name, kClassNames[c]) == 0) faultClass = c;
  }
  char* end = NULL;
  faultAt = strtol(text + i + 1, &end, 10);
  if (end != NULL && *end == ':') {
    if (strcmp(end + 1, "eio") == 0) faultMode = kEio;
    if (strcmp(end + 1, "short") == 0) faultMode = kShort;
  }
}

static void writeCounts(void) {
  if (countPath[0] == '\0') return;
  const int fd = (int)syscall(SYS_openat, AT_FDCWD, countPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  for (int c = 0; c < kClasses; ++c) {
    char line[64];
    const int length = snprintf(line, sizeof line, "%s %ld\n", kClassNames[c], counts[c]);
    syscall(SYS_write, fd, line, (size_t)length);
  }
  syscall(SYS_close, fd);
}

/* ---- main: counting starts here */

typedef int (*MainFunction)(int, char**, char**);
static MainFunction realMain;

static int countedMain(int argc, char** argv, char** envp) {
  const char* fault = getenv("TORVEK_FAULT");
  if (fault != NULL) parseFault(fault);
  const char* count = getenv("TORVEK_FAULT_COUNT");
  if (count != NULL) {
    strncpy(countPath, count, sizeof countPath - 1);
    atexit(writeCounts);
  }
  armed = 1;
  return realMain(argc, argv, envp);
}

int __libc_start_main(MainFunction main, int argc, char** argv, void (*init)(void),
                      void (*fini)(void), void (*rtldFini)(void), void* stackEnd) {
  typedef int (*Start)(MainFunction, int, char**, void (*)(void), void (*)(void), void (*)(void),
                       void*);
  Start start;
  void* found = dlsym(RTLD_NEXT, "__libc_start_main");
  memcpy(&start, &found, sizeof start);
  realMain = main;
  return start(countedMain, argc, argv, init, fini, rtldFini, stackEnd);
}

/* ---- allocation */

void* malloc(size_t size) {
  if (failsNow(kMalloc)) {
    errno = ENOMEM;
    return NULL;
  }
  return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
  if (failsNow(kMalloc)) {
    errno = ENOMEM;
    return NULL;
  }
  return __libc_calloc(count, size);
}

void* realloc(void* pointer, size_t size) {
  if (failsNow(kMalloc)) {
    errno = ENOMEM;
    return NULL;
  }
  return __libc_realloc(pointer, size);
}

void* memalign(size_t alignment, size_t size) {
  if (failsNow(kMalloc)) {
    errno = ENOMEM;
    return NULL;
  }
  return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
  return memalign(alignment, size);
}

int posix_memalign(void** result, size_t alignment, size_t size) {
  void* pointer = memalign(alignment, size);
  if (pointer == NULL) return ENOMEM;
  *result = pointer;
  return 0;
}

/* ---- writes */

/* What to do with this write: go on, fail it (errno set), or write half of it. */
enum { kGoOn, kFail, kHalf };

static int writeFault(int fd, size_t size) {
  if (fd == STDERR_FILENO) return kGoOn;
  if (shortPending) {
    shortPending = 0;
    errno = EIO;
    return kFail;
  }
  if (!failsNow(kWrite)) return kGoOn;
  if (faultMode == kShort && size > 1) {
    shortPending = 1;
    return kHalf;
  }
  errno = errorOf(faultMode);
  return kFail;
}

ssize_t write(int fd, const void* data, size_t size) {
  switch (writeFault(fd, size)) {
    case kFail:
      return -1;
    case kHalf:
      return (ssize_t)syscall(SYS_write, fd, data, size / 2);
    default:
      return (ssize_t)syscall(SYS_write, fd, data, size);
  }
}

ssize_t writev(int fd, const struct iovec* pieces, int count) {
  size_t size = 0;
  for (int i = 0; i < count; ++i) size += pieces[i].iov_len;
  switch (writeFault(fd, size)) {
    case kFail:
      return -1;
    case kHalf:
      /* Half of the first piece that has bytes. */
      for (int i = 0; i < count; ++i) {
        if (pieces[i].iov_len > 0) {
          const size_t half = pieces[i].iov_len > 1 ? pieces[i].iov_len / 2 : 1;
          return (ssize_t)syscall(SYS_write, fd, pieces[i].iov_base, half);
        }
      }
      return 0;
    default:
      return (ssize_t)syscall(SYS_writev, fd, pieces, count);
  }
}

/* ---- the others */

int close(int fd) {
  if (fd == STDERR_FILENO) return (int)syscall(SYS_close, fd);
  const int fails = failsNow(kClose);
  const int result = (int)syscall(SYS_close, fd);
  if (fails && result == 0) {
    errno = errorOf(faultMode == kEnospc ? kEio : faultMode);
    return -1;
  }
  return result;
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
  if (failsNow(kRename)) {
    errno = errorOf(faultMode);
    return -1;
  }
  return (int)syscall(SYS_renameat2, fromFolder, from, toFolder, to, flags);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
  return renameat2(fromFolder, from, toFolder, to, 0);
}

int rename(const char* from, const char* to) {
  return renameat2(AT_FDCWD, from, AT_FDCWD, to, 0);
}

int ftruncate(int fd, off_t length) {
  if (failsNow(kFtruncate)) {
    errno = errorOf(faultMode);
    return -1;
  }
  return (int)syscall(SYS_ftruncate, fd, length);
}

int ftruncate64(int fd, off_t length) {
  return ftruncate(fd, length);
}

int fflush(FILE* stream) {
  static int (*real)(FILE*);
  if (real == NULL) {
    void* found = dlsym(RTLD_NEXT, "fflush");
    memcpy(&real, &found, sizeof real);
  }
  if (stream != stderr && failsNow(kFflush)) {
    errno = errorOf(faultMode);
    return EOF;
  }
  return real(stream);
}
