#include "serve/http.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace serve {

std::string HttpDate(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
  return text;
}

std::optional<std::time_t> ParseHttpDate(const std::string& text) {
  std::tm tm{};
  if (!strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm)) return std::nullopt;
  return timegm(&tm);
}

std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (const unsigned char c : text) {
    if (c == '"' || c == '\\') out += '\\', out += static_cast<char>(c);
    else if (c < 0x20) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04x", c);
      out += hex;
    } else out += static_cast<char>(c);
  }
  return out + "\"";
}

namespace {

// A connection read and written with bounds of its own: besides the wait of
// each read and write, a request's line, headers and body must come within
// kRequestBytes and twice the read timeout of its first byte, so that a client
// that sends its headers a byte at a time, or without end, is cut off and
// does not hold one of the server's threads.
constexpr std::size_t kRequestBytes = 64 << 10;

class BoundedStream : public httplib::Stream {
 public:
  BoundedStream(int sock, int readMs, int writeMs) : sock_(sock), readMs_(readMs), writeMs_(writeMs) {}

  // A new request begins: its budget of bytes and time.
  void Begin() {
    left_ = kRequestBytes;
    deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(2 * readMs_);
  }

  // Waits for the first byte of a request: false after `seconds`, or when
  // `stopping` says the server is stopping.
  bool Await(int seconds, const std::function<bool()>& stopping) const {
    if (begin_ < end_) return true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!stopping()) {
      if (Wait(POLLIN, 100)) return true;
      if (std::chrono::steady_clock::now() >= until) return false;
    }
    return false;
  }

  bool is_readable() const override { return begin_ < end_ || Wait(POLLIN, ReadWait()); }
  bool is_writable() const override { return Wait(POLLOUT, writeMs_); }

  ssize_t read(char* ptr, std::size_t size) override {
    if (left_ == 0) return -1;  // the request is too large
    if (begin_ == end_) {
      if (!Wait(POLLIN, ReadWait())) return -1;
      const ssize_t n = ::recv(sock_, buffer_, sizeof buffer_, 0);
      if (n <= 0) return n;
      begin_ = 0;
      end_ = static_cast<std::size_t>(n);
    }
    const std::size_t n = std::min({size, end_ - begin_, left_});
    std::memcpy(ptr, buffer_ + begin_, n);
    begin_ += n;
    left_ -= n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, std::size_t size) override {
    if (!is_writable()) return -1;
    return ::send(sock_, ptr, size, MSG_NOSIGNAL);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { Address(::getpeername, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { Address(::getsockname, ip, port); }
  socket_t socket() const override { return sock_; }

 private:
  // The wait of a read: the read timeout, within the request's deadline.
  int ReadWait() const {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, readMs_));
  }
  bool Wait(short events, int ms) const {
    pollfd p{sock_, events, 0};
    int r;
    while ((r = ::poll(&p, 1, ms)) < 0 && errno == EINTR) {}
    return r > 0 && (p.revents & (events | POLLHUP | POLLERR));
  }
  void Address(int (*get)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    char host[NI_MAXHOST], serv[NI_MAXSERV];
    if (get(sock_, reinterpret_cast<sockaddr*>(&addr), &len) == 0 &&
        ::getnameinfo(reinterpret_cast<sockaddr*>(&addr), len, host, sizeof host, serv, sizeof serv,
                      NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
      ip = host;
      port = std::atoi(serv);
    }
  }

  int sock_, readMs_, writeMs_;
  char buffer_[4096];
  std::size_t begin_ = 0, end_ = 0, left_ = kRequestBytes;
  std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::now();
};

}  // namespace

bool BoundedHttpServer::process_and_close_socket(socket_t sock) {
  // The answer's last segment at once, not held for the client's delayed
  // acknowledgement of the one before (40 ms on loopback).
  const int on = 1;
  ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  bool ok = false;
  {
    BoundedStream stream(sock, static_cast<int>(read_timeout_sec_ * 1000 + read_timeout_usec_ / 1000),
                         static_cast<int>(write_timeout_sec_ * 1000 + write_timeout_usec_ / 1000));
    const auto stopping = [this] { return svr_sock_ == INVALID_SOCKET; };
    for (std::size_t left = keep_alive_max_count_; left > 0; --left) {
      if (!stream.Await(static_cast<int>(keep_alive_timeout_sec_), stopping)) break;
      stream.Begin();
      bool closed = false;
      ok = process_request(stream, left == 1, closed, nullptr);
      if (!ok || closed) break;
    }
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return ok;
}

}  // namespace serve
