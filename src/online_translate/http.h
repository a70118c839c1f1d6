#pragma once
// One HTTPS POST with libcurl: a fresh client per request, the library's defaults (system
// proxies from the environment, redirects followed, certificates checked), a connect and an
// overall time-out. Blocks; call it from the blocking pool only.
#include <string>
#include <vector>

namespace online_translate::http {

// One multipart part; a file part carries a file name and a content type.
struct Part {
  std::string name;
  std::string value;
  std::string file_name;     // empty for a text part
  std::string content_type;  // file parts only
};

struct Outcome {
  enum class Stage {
    Delivered,     // a status below 400 and its whole body
    ClientFailed,  // the client could not be built
    PartFailed,    // a multipart part was refused
    SendFailed,    // connection, TLS, time-out
    StatusFailed,  // status 400 to 599
    BodyFailed,    // the body could not be read
  };
  Stage stage = Stage::Delivered;
  long status = 0;
  std::string body;
  std::string error;  // the library's description, when the stage is not Delivered
};

Outcome post_multipart(const std::string& url, const std::vector<Part>& parts);
Outcome post_form(const std::string& url, const std::string& urlencoded_body);

// application/x-www-form-urlencoded serialisation of name=value pairs, in order.
std::string form_encode(const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace online_translate::http
