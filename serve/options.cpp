/*
 * Turns the command line into a Config, or into a message for a usage error. ParseOptions starts
 * from Config's defaults and walks the arguments as pairs of name and value, so an option left out
 * keeps its default and a repeated one takes its last value. Whole numbers and the port go through
 * Number, which checks the text and the range before anything is stored. The first bad argument
 * ends the walk with no result; a request for help ends it early with the flag set.
 */
#include "serve/options.h"

#include <algorithm>
#include <cstdlib>

namespace serve {

const char* const kUsage =
    "Usage: tarvin-serve [--listen ADDR:PORT] [--catalogue FILE] [--places FILE]\n"
    "                    [--method KEY] [--max-days N] [--max-mag M] [--workers N]\n"
    "                    [--queue N] [--timeout SECONDS] [--cache-mb N]\n"
    "                    [--read-timeout SECONDS]\n"
    "\n"
    "Serves the predictions of tarvin-predict over HTTP/1.1: the page of a place's\n"
    "events (/), an event's page with its map and the Moon's picture (/event), the\n"
    "grazes of a region (/grazes), the API (/api/events, /api/grazes, /api/map.svg,\n"
    "/api/moon-view.svg, /api/graze-map.svg) and a calendar to subscribe to\n"
    "(/calendar.ics?lat=..&lon=..&mag=..&days=N, from today on).\n"
    "\n"
    "  --listen ADDR:PORT  the address to listen on (default 127.0.0.1:8080)\n"
    "  --catalogue FILE    the default catalogue, beside the program (tarvin.dat)\n"
    "  --places FILE       the places of the page's list (default: the built-in list)\n"
    "  --method KEY        the default method (reference)\n"
    "  --max-days N        the longest period of one request (366; grazes 62)\n"
    "  --max-mag M         the faintest limit of one request (10.5)\n"
    "  --workers N         computations at once (default: the machine's cores)\n"
    "  --queue N           computations waiting beyond them before 503 (64)\n"
    "  --timeout SECONDS   the longest computation (60)\n"
    "  --cache-mb N        the memory of kept answers (256)\n"
    "  --read-timeout SECONDS  the longest wait for a client's next bytes (5); a\n"
    "                      request's line and headers must come within twice that\n";

std::optional<int> Number(const std::string& text, int low, int high) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  // "12x" is refused because `end` stops at the 'x'. Empty text needs its own test: strtol returns
  // 0 for it with `end` at the terminator, which would pass as 0 where `low` is 0, as for --queue.
  if (text.empty() || *end != '\0' || v < low || v > high) return std::nullopt;
  return static_cast<int>(v);
}

// The options; none, with the message, for a usage error.
std::optional<Config> ParseOptions(const std::vector<std::string>& args, std::string& error, bool& help) {
  Config c;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    if (name == "--help" || name == "-h") {
      // Later arguments are not looked at. The flag is never cleared here, so the caller must set
      // it to false first.
      help = true;
      return c;
    }
    if (i + 1 >= args.size()) {
      error = "unknown argument or a value missing: '" + name + "'";
      return std::nullopt;
    }
    const std::string value = args[++i];
    // Writes `into` only on success; on failure it sets `error` and the caller returns at once.
    const auto number = [&](int low, int high, int& into) {
      const std::optional<int> v = Number(value, low, high);
      if (!v) error = name + " takes a whole number from " + std::to_string(low) + " to " + std::to_string(high);
      else into = *v;
      return v.has_value();
    };
    if (name == "--listen") {
      // The last colon splits address from port, because an IPv6 address has colons of its own:
      // "[::1]:8080" gives "[::1]" and 8080.
      const std::size_t colon = value.rfind(':');
      const std::optional<int> port =
          colon == std::string::npos ? std::nullopt : Number(value.substr(colon + 1), 1, 65535);
      if (!port) {
        error = "--listen takes ADDR:PORT, such as 127.0.0.1:8080";
        return std::nullopt;
      }
      c.Host = value.substr(0, colon);
      // The brackets only set an IPv6 address apart from its port, so "[::1]" is kept as "::1".
      if (c.Host.size() > 2 && c.Host.front() == '[' && c.Host.back() == ']')
        c.Host = c.Host.substr(1, c.Host.size() - 2);
      c.Port = *port;
    } else if (name == "--catalogue") {
      c.Catalogue = value;
    } else if (name == "--places") {
      c.Places = value;
    } else if (name == "--method") {
      c.Method = value;
    } else if (name == "--max-days") {
      if (!number(1, 100000, c.Bounds.MaxDays)) return std::nullopt;
    } else if (name == "--max-mag") {
      char* end = nullptr;
      const double m = std::strtod(value.c_str(), &end);
      if (value.empty() || *end != '\0' || m < 5 || m > 16) {
        error = "--max-mag takes a magnitude from 5 to 16";
        return std::nullopt;
      }
      // Kept in tenths and rounded to the nearest: 6.25 gives 62.5 + 0.5, so 63.
      c.Bounds.MaxMagTenths = static_cast<int>(m * 10 + 0.5);
    } else if (name == "--workers") {
      if (!number(1, 1024, c.Workers)) return std::nullopt;
    } else if (name == "--queue") {
      if (!number(0, 100000, c.Queue)) return std::nullopt;
    } else if (name == "--timeout") {
      if (!number(1, 86400, c.TimeoutSeconds)) return std::nullopt;
    } else if (name == "--read-timeout") {
      if (!number(1, 600, c.ReadTimeoutSeconds)) return std::nullopt;
    } else if (name == "--cache-mb") {
      int mb = 0;
      if (!number(0, 1 << 20, mb)) return std::nullopt;
      // Megabytes to bytes: 256 becomes 268435456. The cast comes before the shift, which would
      // overflow an int from 2048 MB on.
      c.CacheBytes = static_cast<std::size_t>(mb) << 20;
    } else {
      error = "unknown argument '" + name + "'";
      return std::nullopt;
    }
  }
  return c;
}

}  // namespace serve
