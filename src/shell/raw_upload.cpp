/*
 * Puts a body that arrives in pieces back together. upload_piece reads a request's upload headers,
 * and UploadStore::add then files the bytes under a key until none are missing and hands out the
 * whole. One mutex guards the uploads and held_, which is the sum of the full lengths of the open
 * uploads and stays within held_cap.
 */
#include "shell/raw_upload.h"

#include <glib.h>

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

namespace shell {
namespace {

// HTTP header names ignore case, hence the comparison that does too.
bool is_upload_header(const std::string& name) {
  for (const char* h : {kUploadIdHeader, kUploadOffsetHeader, kUploadTotalHeader}) {
    if (g_ascii_strcasecmp(name.c_str(), h) == 0) return true;
  }
  return false;
}

// The headers that must agree between pieces, in one order, names in lower case.
Headers other_headers(const Headers& headers) {
  Headers out;
  for (const auto& [k, v] : headers) {
    if (is_upload_header(k)) continue;
    char* lower = g_ascii_strdown(k.c_str(), -1);
    out.emplace_back(lower, v);
    g_free(lower);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Digits only, without sign or spaces. Nineteen digits reach at most 9999999999999999999, below
// the uint64_t limit of 18446744073709551615, so the sum cannot overflow; longer texts are refused
// unread.
std::optional<uint64_t> parse_u64(const std::string& text) {
  if (text.empty() || text.size() > 19) return std::nullopt;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  return v;
}

}  // namespace

std::optional<Result<UploadPiece>> upload_piece(const Headers& headers) {
  const std::string* id = bridge::find_header(headers, kUploadIdHeader);
  const std::string* offset = bridge::find_header(headers, kUploadOffsetHeader);
  const std::string* total = bridge::find_header(headers, kUploadTotalHeader);
  // One upload header is enough to make the request a piece, and then all three must be valid.
  if (!id && !offset && !total) return std::nullopt;
  if (!id || id->empty() || id->size() > 64) return Result<UploadPiece>(Error{"分段上传缺少有效的上传编号"});
  auto o = offset ? parse_u64(*offset) : std::nullopt;
  auto t = total ? parse_u64(*total) : std::nullopt;
  if (!o || !t) return Result<UploadPiece>(Error{"分段上传的位置或总长无效"});
  return Result<UploadPiece>(UploadPiece{*id, *o, *t});
}

void UploadStore::drop(std::map<std::string, Upload>::iterator it) {
  // Must come before the erase, which destroys the string whose size is read.
  held_ -= it->second.bytes.size();
  uploads_.erase(it);
}

void UploadStore::expire_locked(Clock::time_point now) {
  for (auto it = uploads_.begin(); it != uploads_.end();) {
    // Taken before drop, which invalidates the erased iterator.
    auto next = std::next(it);
    if (now - it->second.touched > limits_.idle_limit) drop(it);
    it = next;
  }
}

void UploadStore::expire(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  expire_locked(now);
}

Result<std::optional<std::string>> UploadStore::add(const std::string& key, const UploadPiece& piece,
                                                   const Headers& headers, std::string bytes, Clock::time_point now) {
  using Answer = Result<std::optional<std::string>>;
  std::lock_guard lock(mutex_);
  expire_locked(now);
  auto it = uploads_.find(key);
  auto fail = [&](std::string text) {
    if (it != uploads_.end()) drop(it);
    return Answer(Error{std::move(text)});
  };
  // The offset is tested first so that the subtraction cannot wrap. With a total of 100 and an
  // offset of 90, 10 bytes fit and 11 are refused.
  if (bytes.empty() || piece.offset > piece.total || bytes.size() > piece.total - piece.offset) {
    return fail("分段上传的片段超出总长");
  }
  if (it == uploads_.end()) {
    // Space is claimed for the whole body at its first piece: with a cap of 100 and 70 held, a
    // total of 30 passes and 31 does not.
    if (piece.total > limits_.held_cap - held_) {
      return Answer(Error{fmt::format("分段上传超过上限 {} 字节", limits_.held_cap)});
    }
    Upload u;
    u.headers = other_headers(headers);
    u.bytes.resize(piece.total);
    held_ += piece.total;
    it = uploads_.emplace(key, std::move(u)).first;
  } else {
    if (it->second.bytes.size() != piece.total) return fail("分段上传的总长前后不一");
    if (it->second.headers != other_headers(headers)) return fail("分段上传的请求头前后不一");
  }
  Upload& u = it->second;
  u.touched = now;
  const uint64_t end = piece.offset + bytes.size();
  auto next = u.pieces.lower_bound(piece.offset);
  // An identical piece must not be counted twice, or received would reach the total with bytes
  // still missing.
  if (next != u.pieces.end() && next->first == piece.offset && next->second == bytes.size() &&
      std::memcmp(u.bytes.data() + piece.offset, bytes.data(), bytes.size()) == 0) {
    return Answer(std::nullopt);  // sent again: already here
  }
  // Stored pieces never overlap, so only the neighbours matter. With 0–10 and 20–30 stored, 10
  // bytes at 10 fit exactly, while 11 would run into the next piece.
  const bool overlaps_next = next != u.pieces.end() && next->first < end;
  const bool overlaps_prev = next != u.pieces.begin() && [&] {
    auto prev = std::prev(next);
    return prev->first + prev->second > piece.offset;
  }();
  if (overlaps_next || overlaps_prev) return fail("分段上传的片段相互重叠");
  std::memcpy(u.bytes.data() + piece.offset, bytes.data(), bytes.size());
  u.pieces.emplace(piece.offset, bytes.size());
  u.received += bytes.size();
  // Pieces lie within the total and do not overlap, so a full count means no gaps.
  if (u.received < piece.total) return Answer(std::nullopt);
  std::string whole = std::move(u.bytes);
  // Done by hand because drop would read the size of the emptied string.
  held_ -= whole.size();
  uploads_.erase(it);
  return Answer(std::optional<std::string>(std::move(whole)));
}

size_t UploadStore::open_uploads() const {
  std::lock_guard lock(mutex_);
  return uploads_.size();
}

// Counts the length reserved for each open upload, not what has arrived.
uint64_t UploadStore::held_bytes() const {
  std::lock_guard lock(mutex_);
  return held_;
}

}  // namespace shell
