#pragma once
// The web pages carried inside the program, compressed; looked up by their path below the
// page root ("index.html", "assets/index-1234.js").
#include <optional>
#include <string>
#include <string_view>

namespace assets {

struct Asset {
  std::string bytes;
  std::string mime;
};

std::optional<Asset> find(std::string_view path);

// The MIME type the pages' file extensions stand for.
std::string mime_for(std::string_view path);

}  // namespace assets
