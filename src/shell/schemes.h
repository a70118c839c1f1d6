#pragma once
// URI schemes that other parts of the program serve to the pages ("screenshot" tiles,
// "pin" images), and the web-process extensions they load. Register both before the first
// window opens; the pages may then load images from and fetch the scheme.
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace shell {

struct SchemeRequest {
  std::string uri;
  std::string path;
  std::string query;   // the part after "?", as written
  std::string method;
  std::string window;  // label of the window whose page asked; empty when unknown
};

struct SchemeResponse {
  int status = 200;
  std::string content_type = "application/octet-stream";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// The handler runs on the main thread and must answer quickly.
using SchemeHandler = std::function<SchemeResponse(const SchemeRequest&)>;

void register_scheme(const std::string& scheme, SchemeHandler handler);

// A folder of web-process extension modules that every page's process loads.
void use_web_extensions(const std::string& directory);

}  // namespace shell
