// The Windows form: the peer is one of the host's programs (tests/support/host_tools.h), given
// a file on the case's drive C: for its port. It serves while that file exists; removing it
// stops the peer, and the runner's removal of drive C: stops it after a crash.
#include <winsock2.h>
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/support/host_tools.h"
#include "tests/support/http_peer.h"
#include "tests/support/process.h"

namespace txtest {

struct HttpPeer::Process {
  std::string port_file;  // a Windows path on drive C:
  ~Process() { DeleteFileA(port_file.c_str()); }
};

namespace {

// The runner names drive C: as a host folder in TX_HOST_DRIVE_C.
std::string host_path_on_drive_c(const std::string& name) {
  const char* drive_c = std::getenv("TX_HOST_DRIVE_C");
  if (!drive_c) throw std::runtime_error("TX_HOST_DRIVE_C is not set: run the case through tests/wine/conformance.py");
  std::string path = drive_c;
  path += '/';
  path += name;
  return path;
}

std::string read_whole(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  char buffer[32];
  DWORD got = 0;
  BOOL ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr);
  CloseHandle(file);
  return ok ? std::string(buffer, got) : std::string();
}

}  // namespace

HttpPeer::HttpPeer(const std::string& cert, const std::string& key) : process_(std::make_unique<Process>()) {
  static int peers = 0;
  std::string name = "http-peer-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++peers) + ".port";
  process_->port_file = "C:\\" + name;
  std::vector<std::string> args = python_tool("tests/support/http_peer.py");
  if (!cert.empty()) args.insert(args.end(), {"--cert", cert, "--key", key});
  args.insert(args.end(), {"--port-file", host_path_on_drive_c(name)});
  start_process(args);
  // A minute: far beyond Python's start, only to keep a broken run from hanging.
  for (int tries = 0; tries < 1200 && port_ <= 0; ++tries) {
    port_ = std::atoi(read_whole(process_->port_file).c_str());
    if (port_ <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (port_ <= 0) throw std::runtime_error("http_peer.py did not start");
}

HttpPeer::~HttpPeer() = default;

int closed_port() {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("WSAStartup");
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  closesocket(s);
  WSACleanup();
  return ntohs(address.sin_port);
}

}  // namespace txtest
