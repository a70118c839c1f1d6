/*
 * Answers requests for BMP strips of the capture held in a ShotBuffer, each strip at most once.
 * The query text is parsed first; then one callback on the buffer checks the request, marks the
 * strip as spent and takes a share of the pixels. The file is built after that callback has
 * returned, so the slow copy does not keep the record busy. The record drops its own share with
 * the last strip, and each request ends in a log line with its timings.
 */
#include "capture/tile_scheme.h"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "common/durations.h"
#include "capture/gate.h"
#include "capture/tiles.h"

namespace capture {
namespace {

// Accepts digits with at most one leading plus sign. The plus is removed by hand because
// from_chars does not take one, and the digit test then refuses a second sign, a space or an empty
// rest. Overflow shows up in ec.
std::optional<uint64_t> parse_u64(std::string_view v) {
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  if (v.empty()) return std::nullopt;
  for (char c : v)
    if (c < '0' || c > '9') return std::nullopt;
  uint64_t out = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
  if (ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
  return out;
}

std::string some(const std::optional<uint64_t>& v) { return v ? fmt::format("Some({})", *v) : "None"; }

}  // namespace

TileQuery parse_tile_query(std::string_view query) {
  TileQuery q;
  // kind starts out as "tile" and may be set to an empty text, so its value cannot tell whether it
  // was given. A separate flag keeps the first one.
  bool kind_seen = false;
  while (true) {
    size_t amp = query.find('&');
    std::string_view piece = query.substr(0, amp);
    size_t eq = piece.find('=');
    if (eq != std::string_view::npos) {
      std::string_view key = piece.substr(0, eq), value = piece.substr(eq + 1);
      if (key == "capture" && !q.capture) q.capture = parse_u64(value);
      else if (key == "index" && !q.index) q.index = parse_u64(value);
      else if (key == "kind" && !kind_seen) q.kind = std::string(value), kind_seen = true;
    }
    // This must come before the step forward: npos + 1 wraps to 0, nothing would be removed and
    // the loop would never end.
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return q;
}

SchemeResponse serve_tile(ShotBuffer& shots, std::string_view query) {
  auto start = Clock::now();
  TileQuery q = parse_tile_query(query);
  int status = 200;
  uint64_t buffered_id = 0;
  std::shared_ptr<const PixelSource> pixels;
  CaptureTile tile;
  uint32_t capture_width = 0;
  auto lock_start = Clock::now();
  // Checking and marking share one callback, so two requests for the same strip cannot both find
  // it unspent if the buffer runs callbacks one at a time. The id is compared before the index,
  // because the plan only describes the capture now in the record.
  shots.with([&](ShotRecord& rec) {
    buffered_id = rec.capture_id;
    if (q.kind != "tile" || !q.index || !q.capture) return void(status = 400);
    if (*q.capture != rec.capture_id) return void(status = 404);
    auto plan = plan_capture_tiles(rec.width, rec.height);
    // The second bound protects the flag lookup below if the flags are fewer than the planned
    // strips.
    if (*q.index >= plan.size() || *q.index >= rec.tiles_served.size()) return void(status = 404);
    if (rec.tiles_served[*q.index] || !rec.pixels) return void(status = 410);
    pixels = rec.pixels;
    tile = plan[*q.index];
    capture_width = rec.width;
    // Marked before the build, so a strip whose build fails with 500 also counts as spent and
    // later gets 410.
    rec.tiles_served[*q.index] = 1;
    bool all = std::all_of(rec.tiles_served.begin(), rec.tiles_served.end(), [](uint8_t b) { return b != 0; });
    if (all) rec.pixels.reset();  // the last strip is out: the pixels go once the builds let go
  });
  double lock_ms = durations::to_ms(Clock::now() - lock_start);
  auto build_start = Clock::now();
  SchemeResponse res;
  double build_ms = 0;
  if (status == 200) {
    auto built = build_bmp_tile(tile, capture_width, pixels->bytes());
    // Gives up this request's share before the logging; for the last strip that may be what frees
    // the pixels.
    pixels.reset();
    if (built) {
      res.body = std::move(*built);
    } else {
      spdlog::warn("BMP回退分块生成失败 capture_id={} index={}: {}", some(q.capture), some(q.index), built.error());
      status = 500;
    }
    build_ms = durations::to_ms(Clock::now() - build_start);
  }
  res.status = status;
  res.headers = {{"Content-Type", "image/bmp"}, {"Access-Control-Allow-Origin", "*"}, {"Cache-Control", "no-store"}};
  // Allocation, copy and header are one step here; the line keeps the three columns.
  spdlog::info(
      "[截图性能] capture_id={} BMP回退协议 kind={} index={} 状态={} 延迟生成={} bytes={} 锁={:.1f}ms 分配={:.1f}ms "
      "复制={:.1f}ms BMP头={:.1f}ms 生成总计={:.1f}ms 协议准备={:.1f}ms",
      some(q.capture), q.kind, some(q.index), status, status == 200, res.body.size(), lock_ms, 0.0, build_ms, 0.0,
      build_ms, durations::to_ms(Clock::now() - start));
  if (status != 200)
    spdlog::debug("BMP分块协议未返回图片 requested_id={} kind={} index={} buffered_id={} status={}", some(q.capture),
                  q.kind, some(q.index), buffered_id, status);
  return res;
}

}  // namespace capture
