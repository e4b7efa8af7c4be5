// The POSIX form: the peer is a child that prints its port first and dies with the test.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "tests/support/announcing_peer.h"
#include "tests/support/http_peer.h"

namespace txtest {

namespace {

// Uses /usr/bin/python3 when it is executable there, else the bare name "python3".
std::string python() { return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

std::vector<std::string> arguments(const std::string& cert, const std::string& key) {
  std::vector<std::string> args = {python(), std::string(TX_SOURCE_DIR) + "/tests/support/http_peer.py"};
  // The key is passed only together with a certificate.
  if (!cert.empty()) args.insert(args.end(), {"--cert", cert, "--key", key});
  return args;
}

}  // namespace

struct HttpPeer::Process {
  explicit Process(std::vector<std::string> args) : peer(std::move(args)) {}
  AnnouncingPeer peer;
};

HttpPeer::HttpPeer(const std::string& cert, const std::string& key)
    : process_(std::make_unique<Process>(arguments(cert, key))),
      port_(std::atoi(process_->peer.first_line().c_str())) {
  if (port_ <= 0) throw std::runtime_error("http_peer.py did not start");
}

HttpPeer::~HttpPeer() = default;

// Binding to port 0 lets the kernel pick a free loopback port, getsockname reads it back, and
// closing releases it, so nothing listens there.
int closed_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

}  // namespace txtest
