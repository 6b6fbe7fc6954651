// What the server adds to the HTTP library: the dates and the JSON text of
// its answers, and a server whose connections are read within bounds of
// their own (BoundedHttpServer), so that a slow or endless client holds no
// thread for long.
#pragma once

#include <httplib.h>

#include <ctime>
#include <optional>
#include <string>

namespace serve {

// An HTTP date (RFC 9110, IMF-fixdate) of a Unix time, and back.
std::string HttpDate(std::time_t t);
std::optional<std::time_t> ParseHttpDate(const std::string& text);

// A JSON string of a text, quoted and escaped.
std::string JsonText(const std::string& text);

// The library's server with each request's line, headers and body read
// within 64 KB and twice the read timeout of its first byte, and the
// answers sent without waiting on the client's delayed acknowledgement.
class BoundedHttpServer : public httplib::Server {
 private:
  bool process_and_close_socket(socket_t sock) override;
};

}  // namespace serve
