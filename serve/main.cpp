// tarvin-serve: the predictions over HTTP, for the observers of a club or a
// country. Every answer comes from a run of tarvin-predict beside the
// server with the request's parameters as its options, so that the API
// gives byte for byte what the command line gives; answers are kept by
// their request, so that a place and a period asked a thousand times is
// computed once. See --help.
#include <httplib.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/places.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "predict/method.h"
#include "serve/cache.h"
#include "serve/http.h"
#include "serve/i18n.h"
#include "serve/options.h"
#include "serve/pages.h"
#include "serve/query.h"
#include "serve/runner.h"
#include "serve/world_map.h"

namespace {

namespace fs = std::filesystem;
using serve::Config;
using serve::HttpDate;
using serve::JsonText;
using serve::kUsage;
using serve::Lang;
using serve::Number;
using serve::Params;
using serve::ParseHttpDate;
using serve::ParseOptions;

// A format not listed here, the empty one included, is sent as plain text.
const char* ContentType(const std::string& format) {
  if (format == "csv") return "text/csv; charset=utf-8";
  if (format == "json") return "application/x-ndjson; charset=utf-8";
  if (format == "ics") return "text/calendar; charset=utf-8";
  if (format == "kml") return "application/vnd.google-earth.kml+xml; charset=utf-8";
  if (format == "gpx") return "application/gpx+xml; charset=utf-8";
  if (format == "svg") return "image/svg+xml";
  return "text/plain; charset=utf-8";
}

// The message of a run that refused its options or failed: its lines on
// standard error without the program's name and the usage text after them.
std::string RunMessage(const std::string& err) {
  std::string out;
  std::size_t pos = 0;
  while (pos < err.size()) {
    std::size_t end = err.find('\n', pos);
    if (end == std::string::npos) end = err.size();
    std::string line = err.substr(pos, end - pos);
    pos = end + 1;
    if (line.empty()) break;  // the usage text follows a blank line
    // The prefix is 16 characters long, and rfind from position 0 matches it only at the start of
    // the line. "tarvin-predict: bad date", a blank line and the usage text thus come out as "bad
    // date".
    if (line.rfind("tarvin-predict: ", 0) == 0) line = line.substr(16);
    // Notices of the ΔT used are not the reason.
    if (line.find("ET - UT has not been observed") != std::string::npos ||
        line.find("is not trusted") != std::string::npos)
      continue;
    out += (out.empty() ? "" : " ") + line;
  }
  // Reached with nothing when the run wrote no error, began with a blank line or gave only the
  // notices skipped above.
  return out.empty() ? "the computation failed" : out;
}

// Answers the requests by running tarvin-predict and keeping what it gives. Prepare has to succeed
// before the routes are used: it fills the lists, the scratch folder and the world map, which the
// handlers afterwards only read, so that they need no lock on them. What the handlers change
// together is the gate, which admits the runs, and the cache, through which each run passes. A
// request goes from its handler to a RunRequest, then through Compute and Run, and comes back as
// an Answer for Send or for a page.
class Server {
 public:
  Server(Config config, fs::path programFolder)
      : config_(std::move(config)),
        folder_(std::move(programFolder)),
        predict_((folder_ / "tarvin-predict").string()),
        gate_(config_.Workers, config_.Queue),
        cache_(config_.CacheBytes) {}

  // The scratch folder of the runs, the places, the catalogues, the world
  // map and the messages; the reason when the server cannot start.
  std::string Prepare() {
    std::error_code ec;
    char pattern[] = "/tmp/tarvin-serve-XXXXXX";
    // mkdtemp writes the name it made over the X's, so the pattern has to be a writable array. The
    // folder comes first because the places file and the world map are written into it further
    // down.
    const char* made = ::mkdtemp(pattern);
    if (!made) return "cannot make a scratch folder";
    scratch_ = made;
    if (!fs::is_regular_file(predict_, ec)) return "tarvin-predict is not beside the server in " + folder_.string();
    for (const auto& entry : fs::directory_iterator(folder_, ec))
      if (entry.path().extension() == ".dat") catalogues_.push_back(entry.path().filename().string());
    // A folder is listed in no particular order; sorting gives the form the same order at each
    // start. The stable partition below then moves only the default: a, b, c with the default c
    // becomes c, a, b.
    std::sort(catalogues_.begin(), catalogues_.end());
    if (std::find(catalogues_.begin(), catalogues_.end(), config_.Catalogue) == catalogues_.end())
      return "no catalogue " + config_.Catalogue + " beside the program";
    // The default catalogue first in the form.
    std::stable_partition(catalogues_.begin(), catalogues_.end(),
                          [&](const std::string& c) { return c == config_.Catalogue; });
    // The places of the page's list, and the same for the runs: they look
    // for tarvin.plc in their folder.
    if (config_.Places) {
      std::string reason;
      const std::optional<std::string> bytes =
          platform::ReadFileBounded(*config_.Places, app::kPlacesFileLimit, reason);
      if (!bytes) return "cannot read the places file " + *config_.Places + ": " + reason;
      std::ofstream((fs::path(scratch_) / "tarvin.plc").string(), std::ios::binary) << *bytes;
      places_ = app::ParsePlaces(*bytes).Lines();
    } else {
      places_ = app::BuiltInPlaceLines();
    }
    for (const std::string& line : places_) {
      std::string name;
      app::Real lonWest = 0, lat = 0;
      if (app::DecodePlaceLine(line, name, lonWest, lat)) {
        // For a name of spaces alone find_last_not_of gives npos, and npos + 1 is 0, so the whole
        // name is erased; the test for an empty name then leaves it out.
        name.erase(name.find_last_not_of(' ') + 1);
        name.erase(0, name.find_first_not_of(' '));
        if (!name.empty()) placeNames_.push_back(name);
      }
    }
    // The configured method goes first, and the loop passes over it so that it is not listed
    // twice.
    methods_.push_back(config_.Method);
    for (int i = 0; i < predict::kMethodCount; ++i)
      if (predict::TraitsOf(i).Key != config_.Method) methods_.push_back(predict::TraitsOf(i).Key);
    std::string error;
    const std::optional<std::string> world = serve::DrawWorldMap(serve::kWorldWidth, serve::kWorldHeight,
                                                                 (fs::path(scratch_) / "world.svg").string(), error);
    if (!world) return "cannot draw the world map: " + error;
    world_ = *world;
    std::string problem;
    // Missing messages are reported but do not stop the start, since Tr then falls back on
    // English.
    if (!serve::InitMessages((folder_ / "locale").string(), problem)) std::cerr << "tarvin-serve: " << problem << "\n";
    return {};
  }

  ~Server() {
    std::error_code ec;
    // Also clears up after a Prepare that gave up halfway. The name is empty only when no folder
    // was made, and then there is nothing to remove.
    if (!scratch_.empty()) fs::remove_all(scratch_, ec);
  }

  // The handlers keep a pointer to this object, so it has to outlive the HTTP server they are
  // registered with.
  void Routes(httplib::Server& http) {
    // Runs before the library looks for a route. Handled ends the request here with the 405;
    // Unhandled lets it go on to the handlers below, which the library uses for HEAD as well as
    // GET.
    http.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
      Secure(res);
      if (req.method != "GET" && req.method != "HEAD") {
        res.status = 405;
        res.set_header("Allow", "GET, HEAD");
        res.set_content("{\"error\":\"only GET and HEAD\"}\n", "application/json");
        return httplib::Server::HandlerResponse::Handled;
      }
      return httplib::Server::HandlerResponse::Unhandled;
    });
    http.Get("/", [this](const httplib::Request& req, httplib::Response& res) { EventsPage(req, res); });
    http.Get("/event", [this](const httplib::Request& req, httplib::Response& res) { EventPage(req, res); });
    http.Get("/grazes", [this](const httplib::Request& req, httplib::Response& res) { GrazesPage(req, res); });
    http.Get("/api/events", [this](const httplib::Request& req, httplib::Response& res) {
      Api(req, res, serve::RunKind::Events, ParamsOf(req));
    });
    http.Get("/api/grazes", [this](const httplib::Request& req, httplib::Response& res) {
      Api(req, res, serve::RunKind::Grazes, ParamsOf(req));
    });
    http.Get("/api/map.svg", [this](const httplib::Request& req, httplib::Response& res) {
      Api(req, res, serve::RunKind::Map, ParamsOf(req));
    });
    http.Get("/api/moon-view.svg", [this](const httplib::Request& req, httplib::Response& res) {
      Api(req, res, serve::RunKind::MoonView, ParamsOf(req));
    });
    http.Get("/api/graze-map.svg", [this](const httplib::Request& req, httplib::Response& res) { GrazeMap(req, res); });
    http.Get("/calendar.ics", [this](const httplib::Request& req, httplib::Response& res) { Calendar(req, res); });
    http.Get("/static/style.css", [](const httplib::Request& req, httplib::Response& res) {
      Send(req, res, Fixed(serve::StyleSheet(), "text/css; charset=utf-8"));
    });
    http.Get("/static/world.svg", [this](const httplib::Request& req, httplib::Response& res) {
      SetImagePolicy(res);
      Send(req, res, Fixed(world_, "image/svg+xml"));
    });
    // The library calls this for answers of status 400 and above. One that has a body, such as a
    // refusal or an error page, keeps it; an unknown path has none and gets {"error":"HTTP 404"}.
    http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
      Secure(res);
      if (res.body.empty()) {
        res.set_content("{\"error\":" + JsonText("HTTP " + std::to_string(res.status)) + "}\n", "application/json");
      }
    });
  }

  const Config& Settings() const { return config_; }

 private:
  static void Secure(httplib::Response& res) {
    // The error handler calls this a second time for a response that went through the pre-routing
    // handler. set_header adds a header and does not replace one, so without this test each would
    // be sent twice.
    if (res.has_header("Content-Security-Policy")) return;
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; img-src 'self'; style-src 'self'; form-action 'self'; base-uri 'none'; "
                   "frame-ancestors 'none'");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
  }
  // A picture's own document: cairo's SVG styles its elements inline.
  static void SetImagePolicy(httplib::Response& res) {
    // The general policy has to be taken out first: a browser given two policies enforces both,
    // and the stricter would still forbid the inline styles.
    res.headers.erase("Content-Security-Policy");
    res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; img-src data:");
  }

  static Params ParamsOf(const httplib::Request& req) {
    Params p;
    for (const auto& [name, value] : req.params) p.emplace_back(name, value);
    return p;
  }

  // Wraps a text that comes from no run as an Answer, so that Send can give it an entity tag and a
  // 304 like the computed ones.
  static std::shared_ptr<const serve::Answer> Fixed(const std::string& body, const char* type) {
    auto a = std::make_shared<serve::Answer>();
    a->ContentType = type;
    a->Body = body;
    a->ETag = serve::EntityTag(body);
    a->Made = StartTime();
    return a;
  }
  static std::time_t StartTime() {
    // Set at the first call and the same from then on, so the fixed files keep one Last-Modified
    // for as long as the process lives.
    static const std::time_t start = std::time(nullptr);
    return start;
  }

  // The answer, or 304 when the client holds it already.
  static void Send(const httplib::Request& req, httplib::Response& res, const std::shared_ptr<const serve::Answer>& a) {
    res.status = a->Status;
    if (a->Status == 200) {
      res.set_header("ETag", a->ETag);
      res.set_header("Last-Modified", HttpDate(a->Made));
      // no-cache lets the client store the answer but has it ask again before each use; the tag
      // and the date above make that question cheap to answer with a 304.
      res.set_header("Cache-Control", "no-cache");
      const std::string match = req.get_header_value("If-None-Match");
      // The header may hold several tags or a weak one (W/ before the tag), hence the search for
      // the tag within the text.
      bool fresh = !match.empty() && (match == a->ETag || match == "*" || match.find(a->ETag) != std::string::npos);
      // The date counts only when no tag was sent, as HTTP prescribes. A date that cannot be
      // parsed leaves fresh false, and the whole answer is sent.
      if (match.empty() && req.has_header("If-Modified-Since")) {
        const std::optional<std::time_t> since = ParseHttpDate(req.get_header_value("If-Modified-Since"));
        fresh = since && *since >= a->Made;
      }
      if (fresh) {
        res.status = 304;
        return;
      }
    }
    res.set_content(a->Body, a->ContentType.c_str());
  }

  // The run of a page's request; refused by the command line's parsers, it
  // says why in the page's language.
  std::optional<serve::RunRequest> PageRunRequest(const serve::PageContext& page, serve::RunKind kind, const Params& p,
                                                  serve::Refusal& refusal) const {
    // Has to live until MakeRunRequest has returned, because the refusal's text is made in there,
    // on this thread. The API's handlers call MakeRunRequest without it.
    const serve::CliMessagesIn language(page.Language);
    return serve::MakeRunRequest(kind, WithDefaults(p, kind == serve::RunKind::Grazes), config_.Bounds, catalogues_,
                                 refusal);
  }

  Lang LanguageOf(const httplib::Request& req) const {
    return serve::LanguageOf(req.get_param_value("lang"), req.get_header_value("Accept-Language"));
  }

  serve::PageContext Page(const httplib::Request& req, const std::string& path) const {
    serve::PageContext page;
    page.Language = LanguageOf(req);
    page.Query = ParamsOf(req);
    page.PlaceNames = placeNames_;
    page.Methods = methods_;
    page.Catalogues = catalogues_;
    page.Path = path;
    page.Host = req.get_header_value("Host");
    return page;
  }

  // The answer of a run, computed once for all who ask the same; the
  // response says whether it was (X-Cache: miss) or came from the cache or
  // from a computation another request started (hit).
  std::shared_ptr<const serve::Answer> Compute(const serve::RunRequest& request, httplib::Response& res, int pick = 1) {
    // One graze request can give several maps, so the number of the picture is part of the key:
    // the second map is kept under a key ending in "|map|n=2". Answers without a choice of
    // pictures end in "|n=1".
    const std::string key = request.Key + "|n=" + std::to_string(pick);
    bool computed = false;
    auto answer = cache_.Get(
        key, [&] { return Run(request, pick); }, &computed);
    res.set_header("X-Cache", computed ? "miss" : "hit");
    return answer;
  }

  // Makes one answer: passes the gate, completes the arguments, runs the program, turns its
  // outcome into a status and a body, and tags the body. Failures come back as answers with a
  // status of their own, which the callers test before they use the body.
  serve::Answer Run(const serve::RunRequest& request, int pick) {
    serve::Answer a;
    a.Made = std::time(nullptr);
    a.ContentType = ContentType(request.Format);
    // Lives until Run returns, so the reading and removal of a picture fall within the pass too.
    serve::GatePass pass(gate_);
    if (!pass.Entered()) {
      a.Status = 503;
      a.Body = "the server is busy: try again in a moment";
      // Being busy says nothing about the request itself, so this answer is marked as not to be
      // kept. It carries no entity tag, which Send reads only at status 200.
      a.Keep = false;
      return a;
    }
    // A picture is written into a folder of its own.
    std::string folder;
    std::vector<std::string> args = request.Args;
    // Has to be settled before the placeholder is replaced below, as afterwards nothing in the
    // arguments would tell a picture from a text.
    const bool picture = std::find(args.begin(), args.end(), "{file}") != args.end();
    if (picture) {
      // Handlers run on several threads at once; the atomic counter gives each run a number of its
      // own (run-0, run-1, ...), so that no two write the same picture.svg.
      static std::atomic<long> next{0};
      folder = scratch_ + "/run-" + std::to_string(next++);
      std::error_code ec;
      fs::create_directories(folder, ec);
      std::replace(args.begin(), args.end(), std::string("{file}"), folder + "/picture.svg");
    }
    // The catalogue by its path beside the server: the one the request
    // names in place of its name, else the server's default.
    const auto named = std::find(args.begin(), args.end(), std::string("--catalogue"));
    // The second test covers a --catalogue that stands last, with no value after it to replace.
    // CatalogueOf reads the request's own arguments, not this copy, so the name is still there to
    // be looked up.
    if (named != args.end() && named + 1 != args.end()) {
      *(named + 1) = CatalogueOf(request);
    } else {
      args.push_back("--catalogue");
      args.push_back(CatalogueOf(request));
    }
    serve::RunLimits limits;
    limits.Time = std::chrono::seconds(config_.TimeoutSeconds);
    const serve::RunResult r = serve::RunProgram(predict_, args, scratch_, limits);
    if (!r.Failure.empty() || r.TimedOut || r.TooLarge || r.Status != 0) {
      a.Keep = r.Status == 2;  // a refusal stays a refusal; a failure may pass
      // The order of the tests decides when several hold: a run stopped for its time gives 503
      // whatever its exit status. Exit status 2 means that the options were refused, which is the
      // client's error (400); what remains is the server's (500). The body below is chosen in the
      // same order.
      a.Status = r.TimedOut ? 503 : r.TooLarge ? 413 : r.Status == 2 ? 400 : 500;
      a.Body = r.TimedOut   ? "the computation took longer than " + std::to_string(config_.TimeoutSeconds) + " s"
               : r.TooLarge ? "the answer would be too large: ask for a shorter period or a smaller region"
               : !r.Failure.empty() ? r.Failure
                                    : RunMessage(r.Err);
    } else if (picture) {
      // The one picture (the first), or the one asked for of several (-1,
      // -2, ...); beyond the last, none.
      std::string reason;
      std::optional<std::string> body;
      // The first picture is picture.svg when there is one alone and picture-1.svg when there are
      // several, so pick 1 tries both names. Pick 3 of two pictures finds no picture-3.svg and
      // ends in the 404 below.
      if (pick == 1) body = platform::ReadFileBounded(folder + "/picture.svg", limits.OutputBytes, reason);
      if (!body)
        body =
            platform::ReadFileBounded(folder + "/picture-" + std::to_string(pick) + ".svg", limits.OutputBytes, reason);
      if (body) {
        a.Body = std::move(*body);
      } else {
        a.Status = 404;
        a.Body = "nothing to draw for this request";
      }
    } else {
      a.Body = r.Out;
    }
    // Done after failed runs as well, so that the scratch folder does not grow with each picture
    // asked for.
    if (picture) {
      std::error_code ec;
      fs::remove_all(folder, ec);
    }
    // Made from the body alone: a later run that gives the same bytes gives the same tag, and a
    // client holding them still gets its 304.
    a.ETag = serve::EntityTag(a.Body);
    return a;
  }

  // The full path of the catalogue the request names, or of the default. It has to be the full
  // path because the program runs in the scratch folder, where the catalogues are not.
  std::string CatalogueOf(const serve::RunRequest& request) const {
    // Written as i + 1 < size, not i < size - 1, since the size is unsigned and would wrap round
    // for an empty list.
    for (std::size_t i = 0; i + 1 < request.Args.size(); ++i)
      if (request.Args[i] == "--catalogue") return (folder_ / request.Args[i + 1]).string();
    return (folder_ / config_.Catalogue).string();
  }

  // The request's parameters with the server's defaults for what they leave out.
  Params WithDefaults(Params p, bool grazes) const {
    const auto has = [&](const char* n) { return serve::Param(p, n).has_value(); };
    // Grazes are given no default method; a method in the request itself is still passed on.
    if (!has("method") && !grazes) p.emplace_back("method", config_.Method);
    // A page's empty fields are not given.
    std::erase_if(p, [](const auto& kv) { return kv.second.empty() && kv.first != "planets"; });
    return p;
  }

  void ApiRefusal(httplib::Response& res, int status, const std::string& message) {
    res.status = status;
    res.set_content("{\"error\":" + JsonText(message) + "}\n", "application/json");
  }

  // The common way of the API's tables and pictures and of the calendar: make the run request,
  // compute or fetch its answer, send it. A refusal at either step becomes a JSON error with its
  // status.
  void Api(const httplib::Request& req, httplib::Response& res, serve::RunKind kind, Params params) {
    serve::Refusal refusal;
    const std::optional<serve::RunRequest> request = serve::MakeRunRequest(
        kind, WithDefaults(std::move(params), kind == serve::RunKind::Grazes), config_.Bounds, catalogues_, refusal);
    if (!request) return ApiRefusal(res, refusal.Status, refusal.Message);
    const std::shared_ptr<const serve::Answer> a = Compute(*request, res);
    if (a->Status != 200) return ApiRefusal(res, a->Status, a->Body);
    // Relaxed only once there is a picture to send; a refusal leaves above with the strict policy.
    if (request->Format == "svg") SetImagePolicy(res);
    Send(req, res, a);
  }

  void GrazeMap(const httplib::Request& req, httplib::Response& res) {
    Params p = ParamsOf(req);
    const std::optional<int> pick = Number(serve::Param(p, "n").value_or("1"), 1, 100000);
    if (!pick) return ApiRefusal(res, 400, "n takes a whole number from 1 to 100000");
    // n only chooses among the finished pictures and is no option of the run, so it is taken out
    // here and handed to Compute instead.
    std::erase_if(p, [](const auto& kv) { return kv.first == "n"; });
    serve::Refusal refusal;
    std::optional<serve::RunRequest> request =
        serve::MakeRunRequest(serve::RunKind::Grazes, WithDefaults(p, true), config_.Bounds, catalogues_, refusal);
    if (!request) return ApiRefusal(res, refusal.Status, refusal.Message);
    // The table is not needed: the maps are.
    request->Args.push_back("--map");
    request->Args.push_back("{file}");
    request->Format = "svg";
    // The table of the same region has the same key until this is added. Without it the cache
    // could give a map to a client that asked for the table, or the table for a map.
    request->Key += "|map";
    const std::shared_ptr<const serve::Answer> a = Compute(*request, res, *pick);
    if (a->Status != 200) return ApiRefusal(res, a->Status, a->Body);
    SetImagePolicy(res);
    Send(req, res, a);
  }

  void Calendar(const httplib::Request& req, httplib::Response& res) {
    Params p = ParamsOf(req);
    const std::optional<int> days = Number(serve::Param(p, "days").value_or("30"), 1, config_.Bounds.MaxDays);
    if (!days)
      return ApiRefusal(res, 400, "days takes a whole number from 1 to " + std::to_string(config_.Bounds.MaxDays));
    // The window is worked out here, so a from or to in the address gives way to it; days and
    // subscribe are no options of the run.
    std::erase_if(p, [](const auto& kv) {
      return kv.first == "days" || kv.first == "subscribe" || kv.first == "from" || kv.first == "to";
    });
    // The window starts today: the machine's day, or TARVIN_TODAY's.
    std::string error;
    // The error needs no look here: main has read the same setting at the start and does not go on
    // when it is wrong.
    std::optional<platform::CalendarDay> today = platform::TodayOverride(error);
    long first;
    if (today) {
      first = serve::DaysFromCivil(today->Year, today->Month, today->Day);
    } else {
      // Whole days since 1 January 1970 in UTC: 172805 s after its start is day 2, with 5 s
      // dropped.
      first = static_cast<long>(platform::UnixNow() / 86400);
    }
    p.emplace_back("from", serve::CivilText(first));
    // Both ends belong to the window, hence the - 1: 30 days run from first to first + 29, and one
    // day has the same from and to.
    p.emplace_back("to", serve::CivilText(first + *days - 1));
    p.emplace_back("format", "ics");
    Api(req, res, serve::RunKind::Events, std::move(p));
  }

  // The page's world map click: its pixel as the place's coordinates.
  static void TakeClick(Params& p) {
    const auto x = serve::Param(p, "click.x"), y = serve::Param(p, "click.y");
    if (!x || !y) return;
    const double lon = std::clamp(std::atof(x->c_str()) / 2 - 180, -180.0, 180.0);
    const double lat = std::clamp(90 - std::atof(y->c_str()) / 2, -90.0, 90.0);
    // A click takes the place of what the form held before; a place or older coordinates left in
    // would stand beside the new ones.
    std::erase_if(p, [](const auto& kv) {
      return kv.first == "click.x" || kv.first == "click.y" || kv.first == "lon" || kv.first == "lat" ||
             kv.first == "place";
    });
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", lon);
    p.emplace_back("lon", text);
    std::snprintf(text, sizeof text, "%.2f", lat);
    p.emplace_back("lat", text);
  }

  void SendPage(const httplib::Request& req, httplib::Response& res, int status, std::string html) {
    (void)req;
    res.status = status;
    res.set_content(std::move(html), "text/html; charset=utf-8");
  }

  void EventsPage(const httplib::Request& req, httplib::Response& res) {
    serve::PageContext page = Page(req, "/");
    // Has to come before the test below, as a click is what supplies lon and lat when no place was
    // typed.
    TakeClick(page.Query);
    // With neither a place nor both coordinates only the form is shown, and no run is started.
    // Fields sent empty count as not given.
    const bool asked =
        serve::Param(page.Query, "place").value_or("") != "" ||
        (serve::Param(page.Query, "lon").value_or("") != "" && serve::Param(page.Query, "lat").value_or("") != "");
    if (!asked) return SendPage(req, res, 200, serve::EventsPage(page, "", "", false));
    Params p = page.Query;
    // The page is built from CSV whatever format the address asks for. Only the copy for the run
    // is changed; page.Query keeps what the visitor sent.
    std::erase_if(p, [](const auto& kv) { return kv.first == "format"; });
    p.emplace_back("format", "csv");
    serve::Refusal refusal;
    const std::optional<serve::RunRequest> request = PageRunRequest(page, serve::RunKind::Events, p, refusal);
    if (!request) return SendPage(req, res, refusal.Status, serve::EventsPage(page, "", refusal.Message, false));
    const std::shared_ptr<const serve::Answer> a = Compute(*request, res);
    if (a->Status != 200) return SendPage(req, res, a->Status, serve::EventsPage(page, "", a->Body, false));
    SendPage(req, res, 200, serve::EventsPage(page, a->Body, "", true));
  }

  void EventPage(const httplib::Request& req, httplib::Response& res) {
    serve::PageContext page = Page(req, "/event");
    const std::string star = serve::Param(page.Query, "star").value_or("");
    const std::string at = serve::Param(page.Query, "at").value_or("");
    // The first ten characters are taken as the date below, so anything shorter cannot name a day.
    if (star.empty() || at.size() < 10)
      return SendPage(req, res, 400,
                      serve::ErrorPage(page, 400, Tr(page.Language, "give the star and the time of the event")));
    // The event's day, for its star alone.
    Params p;
    // The star and the place stay among the parameters. The period is replaced by the one day of
    // the event: a time that begins with 2030-05-17 gives that day as both from and to.
    for (const auto& [n, v] : page.Query)
      if (n != "from" && n != "to" && n != "at" && n != "format") p.emplace_back(n, v);
    p.emplace_back("from", at.substr(0, 10));
    p.emplace_back("to", at.substr(0, 10));
    p.emplace_back("format", "csv");
    serve::Refusal refusal;
    const std::optional<serve::RunRequest> request = PageRunRequest(page, serve::RunKind::Events, p, refusal);
    if (!request) return SendPage(req, res, refusal.Status, serve::ErrorPage(page, refusal.Status, refusal.Message));
    const std::shared_ptr<const serve::Answer> a = Compute(*request, res);
    if (a->Status != 200) return SendPage(req, res, a->Status, serve::ErrorPage(page, a->Status, a->Body));
    for (const auto& row : serve::ParseCsv(a->Body)) {
      const auto t = row.find("time_utc");
      // Compared as text, so at has to be written exactly as the CSV writes time_utc. A row
      // without that column is passed over, and the first match is shown.
      if (t != row.end() && t->second == at) return SendPage(req, res, 200, serve::EventPage(page, row));
    }
    SendPage(req, res, 404, serve::ErrorPage(page, 404, Tr(page.Language, "no such event")));
  }

  void GrazesPage(const httplib::Request& req, httplib::Response& res) {
    serve::PageContext page = Page(req, "/grazes");
    // Either a region or a radius is enough to start the run; with neither, the form is shown
    // alone.
    const bool asked =
        serve::Param(page.Query, "region").value_or("") != "" || serve::Param(page.Query, "radius").value_or("") != "";
    if (!asked) return SendPage(req, res, 200, serve::GrazesPage(page, "", "", false));
    Params p = page.Query;
    std::erase_if(p, [](const auto& kv) { return kv.first == "format"; });
    p.emplace_back("format", "csv");
    serve::Refusal refusal;
    const std::optional<serve::RunRequest> request = PageRunRequest(page, serve::RunKind::Grazes, p, refusal);
    if (!request) return SendPage(req, res, refusal.Status, serve::GrazesPage(page, "", refusal.Message, false));
    const std::shared_ptr<const serve::Answer> a = Compute(*request, res);
    if (a->Status != 200) return SendPage(req, res, a->Status, serve::GrazesPage(page, "", a->Body, false));
    SendPage(req, res, 200, serve::GrazesPage(page, a->Body, "", true));
  }

  // Members are initialised in this order, whatever the constructor's list says: predict_ is built
  // from folder_, and gate_ and cache_ from config_, so those two have to stay ahead of them.
  Config config_;
  fs::path folder_;
  std::string predict_;
  // Empty until the folder has been made; the destructor relies on that.
  std::string scratch_;
  serve::Gate gate_;
  serve::AnswerCache cache_;
  std::vector<std::string> catalogues_, places_, placeNames_, methods_;
  std::string world_;
};

}  // namespace

// Exit status 2 stands for a wrong option or setting, 1 for a server that could not start, 0 for
// the usage text and a stop in good order.
int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  bool help = false;
  const std::optional<Config> config = ParseOptions(args, error, help);
  if (!config) {
    std::cerr << "tarvin-serve: " << error << "\n\n" << kUsage;
    return 2;
  }
  if (help) {
    std::cout << kUsage;
    return 0;
  }
  // Only the error matters here; the day itself is read anew for each calendar. A wrong setting
  // thus stops the start instead of turning up in a request.
  if (platform::TodayOverride(error); !error.empty()) {
    std::cerr << "tarvin-serve: " << error << "\n";
    return 2;
  }
  // SIGTERM and SIGINT are waited for by a thread of their own; a client
  // gone away mid-answer is no signal.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  // Has to come before any thread is started: threads inherit the mask, and a thread without it
  // could take the signal itself, ending the process before sigwait sees it.
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  Server server(*config, platform::OwnProgramPath("tarvin-serve").parent_path());
  if (const std::string problem = server.Prepare(); !problem.empty()) {
    std::cerr << "tarvin-serve: " << problem << "\n";
    return 1;
  }
  // Declared after server so that it is destroyed first, since its routes point into server.
  serve::BoundedHttpServer http;
  // Threads for the connections beyond those computing: the ones that wait
  // for a client's bytes are bounded in time, not in number.
  const int threads = config->Workers + 64;
  // The library calls this when it begins to listen, and owns and deletes the pool it gets. With 4
  // workers there are 68 threads.
  http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
  http.set_read_timeout(config->ReadTimeoutSeconds, 0);  // a slow client's headers
  http.set_write_timeout(10, 0);
  http.set_keep_alive_timeout(5);
  http.set_keep_alive_max_count(100);
  // Parameters come in the address and only GET and HEAD are answered, so no request needs a large
  // body.
  http.set_payload_max_length(4096);
  server.Routes(http);
  // Binding apart from listening shows a port already in use before the watcher exists; returning
  // with that thread still unjoined would end the process abruptly.
  if (!http.bind_to_port(config->Host.c_str(), config->Port)) {
    std::cerr << "tarvin-serve: cannot listen on " << config->Host << ":" << config->Port << "\n";
    return 1;
  }
  // Sleeps until a signal comes, then has listen_after_bind return. It holds stop and http by
  // reference, so it has to be joined before main leaves.
  std::thread watcher([&] {
    int signal = 0;
    sigwait(&stop, &signal);
    http.stop();
  });
  // Only an IPv6 address holds a colon, and in a URL it needs brackets to keep its colons apart
  // from the port's: ::1 is shown as [::1].
  const bool v6 = config->Host.find(':') != std::string::npos;
  std::cerr << "tarvin-serve: open http://" << (v6 ? "[" + config->Host + "]" : config->Host) << ":" << config->Port
            << "/\n";
  http.listen_after_bind();
  // Stopped by a signal: the answers in flight have been finished.
  if (watcher.joinable()) {
    // Listening can also end without a signal, and the watcher would then wait in sigwait for ever
    // and the join with it. The signal is blocked in that thread, so it wakes sigwait and does not
    // end the process.
    pthread_kill(watcher.native_handle(), SIGTERM);
    watcher.join();
  }
  std::cerr << "tarvin-serve: stopped\n";
  return 0;
}
