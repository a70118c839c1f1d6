#pragma once
// The "screenshot" scheme: each BMP strip of the newest capture, served once.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "capture/shot_buffer.h"

namespace capture {

struct SchemeResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

struct TileQuery {
  std::optional<uint64_t> capture;
  std::optional<uint64_t> index;
  std::string kind = "tile";
};

// Reads capture, kind and index from a query string as it stands (no percent-decoding).
TileQuery parse_tile_query(std::string_view query);

// Answers one request; `query` is the part of the URL after "?".
SchemeResponse serve_tile(ShotBuffer& shots, std::string_view query);

}  // namespace capture
