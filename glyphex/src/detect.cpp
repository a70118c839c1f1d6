/*
 * Finds text boxes by running a probability model over a resized picture and tracing the bright
 * regions of its answer. The picture is scaled and normalised into a blob together with the two
 * ratios of that scaling; the model's output is viewed as a map, thresholded and traced, and each
 * region becomes a rotated rectangle that is scored, grown and divided by the ratios back into
 * picture coordinates. The ratios must therefore come from the same preprocessing as the blob.
 * Sorting is a separate step that the caller takes afterwards.
 */
#include "detect.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <clipper.hpp>
#include <opencv2/imgproc.hpp>

#include "ort_session.h"

namespace glyphex {
namespace {

constexpr int kMaxSide = 960;
constexpr float kMean[3] = {0.485f, 0.456f, 0.406f};
constexpr float kStd[3] = {0.229f, 0.224f, 0.225f};

// A box grown by more than this many map pixels is no text box.
constexpr float kMaxUnclipDistance = 1e6f;
// Stays below the largest 32-bit int, about 2.147e9, so a coordinate that passes this limit can be
// cast to int.
constexpr float kMaxCoordinate = 1e9f;

// Goes up to the next multiple of 32 and never below 32: 33 gives 64, 64 stays 64 and 0 gives 32.
int round_up_32(int v) { return std::max(32, (v + 31) / 32 * 32); }

// Mean probability inside the filled quadrilateral; only its bounding rectangle is scanned,
// which gives the same value as a mask of the whole map.
float box_score(const cv::Mat& map, const std::array<cv::Point, 4>& quad) {
  cv::Rect bounds = cv::boundingRect(std::vector<cv::Point>(quad.begin(), quad.end()));
  cv::Mat mask = cv::Mat::zeros(bounds.size(), CV_8UC1);
  std::vector<cv::Point> shifted;
  // The mask covers just the bounding rectangle, so the corners move to its origin; the map is
  // read at the matching offset below. The rectangle must lie inside the map, which the caller
  // ensures by clamping the corners.
  for (const cv::Point& p : quad) shifted.push_back(p - bounds.tl());
  cv::fillPoly(mask, std::vector<std::vector<cv::Point>>{shifted}, cv::Scalar(255), cv::LINE_8);
  double sum = 0.0;
  size_t count = 0;
  for (int r = 0; r < bounds.height; ++r) {
    const uint8_t* m = mask.ptr<uint8_t>(r);
    const float* p = map.ptr<float>(bounds.y + r) + bounds.x;
    for (int c = 0; c < bounds.width; ++c) {
      if (m[c] != 0) {
        sum += p[c];
        ++count;
      }
    }
  }
  return count == 0 ? 0.0f : static_cast<float>(sum / static_cast<double>(count));
}

std::array<cv::Point2f, 4> corners_of(const cv::RotatedRect& rect) {
  std::array<cv::Point2f, 4> pts;
  rect.points(pts.data());
  return pts;
}

}  // namespace

// A picture of 1920 x 1080 is scaled by 0.5 to 960 x 540 and then rounded up to 960 x 544.
// Rounding cannot push the longer side past 960, as that is itself a multiple of 32. Smaller
// pictures are not enlarged beyond the rounding.
cv::Size DetInputSize(cv::Size picture) {
  float s = 1.0f;
  const int longer = std::max(picture.width, picture.height);
  if (longer > kMaxSide) s = static_cast<float>(kMaxSide) / static_cast<float>(longer);
  const int h = static_cast<int>(static_cast<float>(picture.height) * s);
  const int w = static_cast<int>(static_cast<float>(picture.width) * s);
  return {round_up_32(w), round_up_32(h)};
}

DetInput PreprocessDet(const cv::Mat& picture) {
  DetInput in;
  const cv::Size size = DetInputSize(picture.size());
  in.width = size.width;
  in.height = size.height;
  // Each side is rounded on its own, so one shared ratio would shift the boxes: 1920 x 1080 gives
  // 0.5 across but 544 / 1080, about 0.504, down.
  in.ratio_h = static_cast<float>(in.height) / static_cast<float>(picture.rows);
  in.ratio_w = static_cast<float>(in.width) / static_cast<float>(picture.cols);

  cv::Mat resized;
  cv::resize(picture, resized, size, 0, 0, cv::INTER_LINEAR);
  cv::Mat scaled;
  resized.convertTo(scaled, CV_32FC3, 1.0 / 255.0);
  in.blob = HwcToNchwBlob(scaled);

  // The blob holds the three channels one after another, so channel k starts at k * plane and
  // takes its own mean and deviation.
  const size_t plane = static_cast<size_t>(in.height) * in.width;
  for (size_t k = 0; k < 3; ++k) {
    float* p = in.blob.data() + k * plane;
    for (size_t i = 0; i < plane; ++i) p[i] = (p[i] - kMean[k]) / kStd[k];
  }
  return in;
}

std::optional<cv::RotatedRect> UnclipRect(const cv::RotatedRect& rect, float distance) {
  // Clipper works on integers: a power-of-two scale keeps the float corners exact.
  constexpr double kScale = 1 << 20;
  // An unclip ratio given as inf, nan or absurdly large would leave Clipper's integer range.
  if (!std::isfinite(distance) || std::fabs(distance) > kMaxUnclipDistance) return std::nullopt;
  ClipperLib::Path path;
  for (const cv::Point2f& p : corners_of(rect)) {
    path.emplace_back(static_cast<ClipperLib::cInt>(std::llround(p.x * kScale)),
                      static_cast<ClipperLib::cInt>(std::llround(p.y * kScale)));
  }
  ClipperLib::ClipperOffset offset;
  offset.AddPath(path, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
  ClipperLib::Paths grown;
  offset.Execute(grown, static_cast<double>(distance) * kScale);
  // A negative distance can shrink the rectangle to nothing, and a result that is not one polygon
  // cannot be turned back into one box.
  if (grown.size() != 1 || grown[0].size() < 3) return std::nullopt;

  std::vector<cv::Point2f> points;
  for (const ClipperLib::IntPoint& p : grown[0]) {
    points.emplace_back(static_cast<float>(static_cast<double>(p.X) / kScale),
                        static_cast<float>(static_cast<double>(p.Y) / kScale));
  }
  return cv::minAreaRect(points);
}

// Sorts by x, takes the first two as the left pair and the others as the right, then splits each
// pair by y. For (100,0), (0,2), (98,30), (2,32) the left pair is (0,2) and (2,32), the right one
// (98,30) and (100,0), which gives (0,2), (100,0), (98,30), (2,32). The stable sort keeps corners
// of equal x in the order they came.
std::array<cv::Point2f, 4> OrderCorners(const std::array<cv::Point2f, 4>& corners) {
  std::array<cv::Point2f, 4> pts = corners;
  std::stable_sort(pts.begin(), pts.end(),
                   [](const cv::Point2f& a, const cv::Point2f& b) { return a.x < b.x; });
  // Of a pair, the corner with the greater y is the bottom one; on equal y the first is.
  auto top_bottom = [](const cv::Point2f& a, const cv::Point2f& b) {
    return b.y > a.y ? std::pair{a, b} : std::pair{b, a};
  };
  const auto [tl, bl] = top_bottom(pts[0], pts[1]);
  const auto [tr, br] = top_bottom(pts[2], pts[3]);
  return {tl, tr, br, bl};
}

std::vector<Quad> DbPostprocess(const DetThresholds& thresholds, const cv::Mat& map,
                                float ratio_h, float ratio_w) {
  std::vector<Quad> boxes;
  if (map.empty()) return boxes;
  const int h_out = map.rows;
  const int w_out = map.cols;

  cv::Mat bitmap(h_out, w_out, CV_8UC1);
  for (int r = 0; r < h_out; ++r) {
    const float* p = map.ptr<float>(r);
    uint8_t* b = bitmap.ptr<uint8_t>(r);
    // The comparison is strict, so a probability equal to the threshold is background, and so is
    // one that is not a number.
    for (int c = 0; c < w_out; ++c) b[c] = p[c] > thresholds.det_thresh ? 255 : 0;
  }

  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(bitmap, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);

  for (const std::vector<cv::Point>& contour : contours) {
    // Straight runs are stored by their end points, so a filled upright rectangle still has four
    // points; fewer means a speck or a thin line.
    if (contour.size() < 4) continue;
    const cv::RotatedRect rect = cv::minAreaRect(contour);
    const float w = rect.size.width;
    const float h = rect.size.height;
    if (std::min(w, h) < 3.0f) continue;

    std::array<cv::Point, 4> quad;
    const std::array<cv::Point2f, 4> corners = corners_of(rect);
    for (size_t i = 0; i < 4; ++i) {
      // The clamped corners serve the scoring alone, keeping its scan inside the map. The growing
      // further down starts from the unclamped rectangle.
      quad[i].x = std::clamp(static_cast<int>(corners[i].x), 0, w_out - 1);
      quad[i].y = std::clamp(static_cast<int>(corners[i].y), 0, h_out - 1);
    }
    if (box_score(map, quad) < thresholds.box_thresh) continue;

    const double perimeter = 2.0 * (static_cast<double>(w) + static_cast<double>(h));
    if (perimeter < 1.0) continue;
    // Area times ratio over perimeter, so the margin follows the thickness of the text more than
    // its length. A 100 x 20 region at ratio 1.6 grows by 2000 * 1.6 / 240, about 13.3 on every
    // side, to roughly 126.7 x 46.7.
    const float distance = static_cast<float>(static_cast<double>(w) * static_cast<double>(h) *
                                              static_cast<double>(thresholds.unclip_ratio) /
                                              perimeter);
    const std::optional<cv::RotatedRect> grown = UnclipRect(rect, distance);
    if (!grown || std::min(grown->size.width, grown->size.height) < 5.0f) continue;

    const std::array<cv::Point2f, 4> ordered = OrderCorners(corners_of(*grown));
    Quad box;
    bool fits = true;
    for (size_t i = 0; i < 4; ++i) {
      // Dividing by the ratios undoes the input scaling, which holds when the map has the size of
      // the model input: x 480 at ratio 0.5 becomes 960. Grown corners may be negative or beyond
      // the picture; they are not clipped here.
      const float x = ordered[i].x / ratio_w;
      const float y = ordered[i].y / ratio_h;
      // Only a corner that is a number within int range converts to an integer.
      fits = fits && std::fabs(x) < kMaxCoordinate && std::fabs(y) < kMaxCoordinate;
      // Once one corner fails, the flag stays false and the whole box is dropped, so a partly
      // filled box is never returned.
      if (fits) box[i] = cv::Point(static_cast<int>(x), static_cast<int>(y));
    }
    if (fits) boxes.push_back(box);
  }
  return boxes;
}

// Orders by the highest corner of each box. Boxes with the same top come in no particular order,
// since the sort is not stable.
void SortBoxesTopDown(std::vector<Quad>& boxes) {
  auto top = [](const Quad& q) {
    return std::min(std::min(q[0].y, q[1].y), std::min(q[2].y, q[3].y));
  };
  std::sort(boxes.begin(), boxes.end(),
            [&](const Quad& a, const Quad& b) { return top(a) < top(b); });
}

cv::Mat DetMapFromOutput(const ModelOutput& out) {
  if (out.shape.size() != 4) {
    throw InferenceError("detection output has " + std::to_string(out.shape.size()) +
                         " dimensions, expected 4");
  }
  const int64_t h_out = out.shape[2];
  const int64_t w_out = out.shape[3];
  // Both sides are held to the 32-bit range before they are multiplied, so the 64-bit product
  // cannot wrap round and pass the size test by accident.
  if (h_out < 0 || w_out < 0 || h_out > INT32_MAX || w_out > INT32_MAX ||
      static_cast<uint64_t>(h_out) * static_cast<uint64_t>(w_out) > out.count) {
    throw InferenceError("detection output of " + std::to_string(out.count) +
                         " values cannot hold a map of " + std::to_string(h_out) + " x " +
                         std::to_string(w_out));
  }
  // An empty map is not an error: DbPostprocess answers it with no boxes.
  if (h_out == 0 || w_out == 0) return {};
  // The map is only read; the matrix header borrows the output's buffer.
  return cv::Mat(static_cast<int>(h_out), static_cast<int>(w_out), CV_32FC1,
                 const_cast<float*>(out.data));
}

std::vector<Quad> DetectBoxes(const OrtModel& model, const DetThresholds& thresholds,
                              const cv::Mat& picture) {
  DetInput in = PreprocessDet(picture);
  return DetectBoxes(model, thresholds, in);
}

std::vector<Quad> DetectBoxes(const OrtModel& model, const DetThresholds& thresholds,
                              DetInput& in) {
  // The map borrows this output's buffer, so the output has to stay alive until the postprocessing
  // has finished.
  const ModelOutput out = model.Run(in.blob, {1, 3, in.height, in.width});
  return DbPostprocess(thresholds, DetMapFromOutput(out), in.ratio_h, in.ratio_w);
}

}  // namespace glyphex
