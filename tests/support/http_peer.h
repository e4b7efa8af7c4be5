// A real HTTP(S) server on loopback for a test: tests/support/http_peer.py, started in its own
// process on a free port and stopped when the owner ends. On POSIX the peer announces its port
// on its output; started from Wine it has none, so the Windows form reads it from a file on the
// case's drive C: and stops the peer by removing that file (http_peer_{posix,win}.cpp).
#pragma once

#include <memory>
#include <string>

namespace txtest {

class HttpPeer {
 public:
  // Plain HTTP; with a certificate and key file (host paths), HTTPS.
  explicit HttpPeer(const std::string& cert = {}, const std::string& key = {});
  ~HttpPeer();
  HttpPeer(const HttpPeer&) = delete;
  HttpPeer& operator=(const HttpPeer&) = delete;

  int port() const { return port_; }
  // "http://HOST:PORT/PATH" (or https), PATH without its leading '/'.
  std::string url(const std::string& path, const std::string& host = "127.0.0.1", bool https = false) const {
    return std::string(https ? "https" : "http") + "://" + host + ":" + std::to_string(port_) + "/" + path;
  }

 private:
  struct Process;
  std::unique_ptr<Process> process_;
  int port_ = 0;
};

// A loopback TCP port that nothing listens on (bound, then released).
int closed_port();

}  // namespace txtest
