#pragma once
// Big raw bodies arrive in pieces. WebKit hands a request body to the UI process on its main
// thread, and the cost grows with the body: a picture of tens of megabytes sent at once
// freezes every window for longer than a frame. The page therefore sends such a body as
// several requests, each with an upload id, the piece's offset and the whole length, and
// the shell puts the pieces together off the main thread; the request that brings the last
// missing bytes goes on as if it had carried the whole body.
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bridge/call.h"
#include "common/result.h"

namespace shell {

inline constexpr const char* kUploadIdHeader = "x-upload-id";
inline constexpr const char* kUploadOffsetHeader = "x-upload-offset";
inline constexpr const char* kUploadTotalHeader = "x-upload-total";

using bridge::Headers;

struct UploadPiece {
  std::string id;
  uint64_t offset = 0;
  uint64_t total = 0;  // the whole body's length
};

// The piece the headers describe; nullopt when they name no upload (a whole body), an error
// when they name one badly.
std::optional<Result<UploadPiece>> upload_piece(const Headers& headers);

struct UploadLimits {
  uint64_t held_cap = 0;                                // bytes held for all open uploads together
  std::chrono::steady_clock::duration idle_limit{};     // an upload quiet this long is dropped
};

// Open uploads by key. Safe from any thread.
class UploadStore {
 public:
  using Clock = std::chrono::steady_clock;
  explicit UploadStore(UploadLimits limits) : limits_(limits) {}

  // Adds a piece to the upload `key`. `headers` are the request's own; every piece of one
  // upload must carry the same (the upload headers aside), so the request that completes it
  // names what the first one named. Answers the whole body when this piece completes the
  // upload, nullopt while bytes are missing, or an error, which drops the upload.
  Result<std::optional<std::string>> add(const std::string& key, const UploadPiece& piece, const Headers& headers,
                                         std::string bytes, Clock::time_point now);

  // Drops the uploads quiet for longer than the limit.
  void expire(Clock::time_point now);

  size_t open_uploads() const;
  uint64_t held_bytes() const;

 private:
  struct Upload {
    Headers headers;
    std::string bytes;                     // `total` long from the start
    std::map<uint64_t, uint64_t> pieces;   // offset → length of what arrived
    uint64_t received = 0;
    Clock::time_point touched;
  };

  void drop(std::map<std::string, Upload>::iterator it);
  void expire_locked(Clock::time_point now);

  UploadLimits limits_;
  mutable std::mutex mutex_;
  std::map<std::string, Upload> uploads_;
  uint64_t held_ = 0;
};

}  // namespace shell
