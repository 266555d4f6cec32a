// The studio's own small web server: GET and HEAD of the studio's files, on a listening socket
// of the loopback address, many connections at once in one thread, none of them able to hold up
// the others, and a stop signal ending it at once.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace torvek::app {

// What one client may take of the server.
struct ServerLimits {
  // Connections open at once. One more closes the oldest that has not yet sent its request
  // (or, when every one is being answered, the oldest of all), so that a new request is always
  // read however many clients sit idle.
  std::size_t connections = 64;
  // The whole request's head, from the connection on, however slowly it trickles in.
  std::chrono::milliseconds headTime{10000};
  // The whole answer, from the request on, however slowly it is read.
  std::chrono::milliseconds answerTime{30000};
  std::size_t headBytes = 8192;
};

// What is served: the files of `names` in the folder `root`, each only while it is a regular
// file there, to requests that name this server (`port`) in their Host.
struct StudioSite {
  std::string root;
  std::vector<std::string> names;
  int port = 0;
};

// Whether a request's Host names this server: 127.0.0.1, localhost or [::1] with its port
// (without a port only when it is 80). Any other name is a page of another site that reached
// the loopback address through its own name (DNS rebinding), and is refused.
bool studioHostAllowed(const std::string& host, int port);

// Serves on the listening socket until a stop signal arrives (platform/stop_signals.h) and
// returns that signal, every connection closed. The socket must be non-blocking.
int serveStudio(int listener, const StudioSite& site, const ServerLimits& limits = {});

}  // namespace torvek::app
