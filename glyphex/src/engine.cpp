#include "engine.h"

#include <chrono>
#include <future>

#include <opencv2/core.hpp>

#include "classify.h"
#include "crop.h"
#include "detect.h"
#include "dictionary.h"
#include "image_io.h"
#include "ort_session.h"
#include "process_info.h"
#include "recognise.h"

namespace glyphex {
namespace {

// A failed load is reported by text; this carries the dictionary's own message through.
class LoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace

// The recognition and classifier models while they load beside the detection.
struct OcrEngine::PendingLoad {
  // Declared before the builds that use them, so that a build still running ends first.
  std::string rec_path, cls_path;
  SessionSettings settings;
  std::future<std::unique_ptr<OrtModel>> rec;
  std::future<std::unique_ptr<OrtModel>> cls;

  PendingLoad(const OrtRuntime& runtime, std::string rec_model, std::string cls_model)
      : rec_path(std::move(rec_model)), cls_path(std::move(cls_model)), settings(runtime) {}
};

OcrEngine::OcrEngine() {
  try {
    runtime_ = std::make_unique<OrtRuntime>("ppocr");
  } catch (const OrtError& e) {
    // Without an environment nothing can load; LoadModels reports why.
    last_error_ = std::string("ONNX Runtime error: ") + e.what();
  }
}

OcrEngine::~OcrEngine() = default;

void OcrEngine::SetThresholds(float det_thresh, float box_thresh, float unclip_ratio) {
  thresholds_ = {det_thresh, box_thresh, unclip_ratio};
}

bool OcrEngine::LoadModels(const std::string& det_path, const std::string& rec_path,
                           const std::string& dict_path, const std::string& cls_path) {
  return BeginLoad(det_path, rec_path, dict_path, cls_path) && FinishLoad();
}

template <class Step>
bool OcrEngine::load_step(Step step) {
  if (!runtime_) return false;  // last_error_ already says why
  try {
    step();
  } catch (const LoadError& e) {
    last_error_ = e.what();
    return false;
  } catch (const OrtError& e) {
    last_error_ = std::string("ONNX Runtime error: ") + e.what();
    return false;
  } catch (const std::exception& e) {
    last_error_ = std::string("Load failed: ") + e.what();
    return false;
  }
  last_error_.clear();
  return true;
}

bool OcrEngine::BeginLoad(const std::string& det_path, const std::string& rec_path,
                          const std::string& dict_path, const std::string& cls_path) {
  pending_.reset();
  return load_step([&] {
    const std::optional<std::string> bytes = ReadFileBytes(dict_path);
    if (!bytes) throw LoadError("Cannot open dict: " + dict_path);
    keys_ = ParseDictionary(*bytes);

    // Building a session is mostly single-threaded graph work, so the three models build side
    // by side; their results are still taken in order: detection, recognition, classifier.
    auto pending = std::make_unique<PendingLoad>(*runtime_, rec_path, cls_path);
    PendingLoad& p = *pending;
    p.rec = std::async(std::launch::async, [this, &p] {
      return std::make_unique<OrtModel>(*runtime_, p.settings, p.rec_path);
    });
    p.cls = std::async(std::launch::async, [this, &p]() -> std::unique_ptr<OrtModel> {
      if (p.cls_path.empty()) return nullptr;
      // The classifier is optional: two tries, each with fresh settings, then none.
      for (int attempt = 0; attempt < 2; ++attempt) {
        try {
          const SessionSettings own_settings(*runtime_);
          return std::make_unique<OrtModel>(*runtime_, own_settings, p.cls_path);
        } catch (const std::exception&) {
        }
      }
      return nullptr;
    });
    // Leaving early waits for both builds: the futures end before the settings do.
    det_session_ = std::make_unique<OrtModel>(*runtime_, p.settings, det_path);
    pending_ = std::move(pending);
  });
}

bool OcrEngine::FinishLoad() {
  if (!pending_) return det_session_ && rec_session_;
  const std::unique_ptr<PendingLoad> pending = std::move(pending_);
  return load_step([&] {
    rec_session_ = pending->rec.get();
    backend_ = "CPU";
    cls_session_ = pending->cls.get();
    cls_enabled_ = cls_session_ != nullptr;
  });
}

OcrResult OcrEngine::ProcessFile(const std::string& path) {
  const cv::Mat picture = LoadImageUtf8(path);
  if (picture.empty()) return {};
  return ProcessImage(picture);
}

std::optional<OcrLine> OcrEngine::read_box(const cv::Mat& picture, const Quad& box) {
  const std::optional<cv::Rect> bounds = ClippedBounds(box, picture.size());
  if (!bounds) return std::nullopt;
  std::optional<cv::Mat> crop = CropBox(picture, box);
  if (!crop) return std::nullopt;
  if (cls_enabled_ && cls_session_ && ClassifyUpsideDown(*cls_session_, *crop)) {
    cv::Mat turned;
    cv::rotate(*crop, turned, cv::ROTATE_180);
    *crop = turned;
  }
  Decoded decoded = Recognize(*rec_session_, *crop, keys_);
  if (decoded.text.empty()) return std::nullopt;
  return OcrLine{std::move(decoded.text), decoded.confidence, bounds->x, bounds->y,
                 bounds->width, bounds->height};
}

OcrResult OcrEngine::ProcessImage(const cv::Mat& picture) {
  if (!det_session_ || !rec_session_ || picture.empty()) return {};
  return Recognise(picture, Detect(picture));
}

namespace {

double ms_since(std::chrono::steady_clock::time_point start) {
  const auto elapsed = std::chrono::steady_clock::now() - start;
  return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) /
         1'000'000.0;
}

}  // namespace

OcrEngine::Detection OcrEngine::Detect(const cv::Mat& picture) {
  if (!det_session_ || picture.empty()) return {};
  return Detect(PrepareDetection(picture));
}

OcrEngine::DetectionInput OcrEngine::PrepareDetection(const cv::Mat& picture) {
  DetectionInput prepared;
  if (picture.empty()) return prepared;
  const auto start = std::chrono::steady_clock::now();
  prepared.input = PreprocessDet(picture);
  prepared.ms = ms_since(start);
  return prepared;
}

OcrEngine::Detection OcrEngine::Detect(DetectionInput prepared) {
  Detection detection;
  if (!det_session_ || prepared.input.blob.empty()) return detection;
  const auto start = std::chrono::steady_clock::now();
  detection.boxes = DetectBoxes(*det_session_, thresholds_, prepared.input);
  SortBoxesTopDown(detection.boxes);
  detection.ms = prepared.ms + ms_since(start);
  return detection;
}

OcrResult OcrEngine::Recognise(const cv::Mat& picture, const Detection& detection) {
  OcrResult result;
  if (!rec_session_ || picture.empty()) return result;
  const auto start = std::chrono::steady_clock::now();
  for (const Quad& box : detection.boxes) {
    if (std::optional<OcrLine> line = read_box(picture, box)) result.lines.push_back(*line);
  }
  // Detection and recognition only: a wait for the models between them is not inference.
  result.inference_ms = detection.ms + ms_since(start);
  result.memory_mb = ResidentMemoryMb();
  return result;
}

}  // namespace glyphex
