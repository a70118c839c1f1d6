// The recognition engine: runtime environment, the three models, the dictionary and the
// thresholds; turns one picture into recognised lines.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "detect.h"
#include "ocr_types.h"

namespace glyphex {

class OrtModel;
class OrtRuntime;

class OcrEngine {
 public:
  OcrEngine();
  ~OcrEngine();
  OcrEngine(const OcrEngine&) = delete;
  OcrEngine& operator=(const OcrEngine&) = delete;

  void SetThresholds(float det_thresh, float box_thresh, float unclip_ratio);

  // True when the dictionary and the detection and recognition models are loaded. A
  // classifier path may be empty; a classifier that does not load only leaves it off.
  bool LoadModels(const std::string& det_path, const std::string& rec_path,
                  const std::string& dict_path, const std::string& cls_path);
  // LoadModels in two halves, so that a picture's detection can run while the recognition
  // and classifier models still load: BeginLoad loads the dictionary and the detection model
  // and starts the others, FinishLoad waits for them. Each answers as LoadModels does.
  bool BeginLoad(const std::string& det_path, const std::string& rec_path,
                 const std::string& dict_path, const std::string& cls_path);
  bool FinishLoad();

  std::string LastError() const { return last_error_; }
  std::string Backend() const { return backend_; }
  bool ClsEnabled() const { return cls_enabled_; }

  // An undecodable or refused picture (see ReadPicture) gives the empty result. Throws
  // InferenceError or OrtError when a model fails while it runs or answers a shape that cannot
  // be read.
  OcrResult ProcessFile(const std::string& path);
  OcrResult ProcessImage(const cv::Mat& picture_bgr);

  // ProcessImage's two steps: Detect needs only BeginLoad, Recognise needs FinishLoad too.
  struct Detection {
    std::vector<Quad> boxes;
    double ms = 0;
  };
  Detection Detect(const cv::Mat& picture_bgr);
  // Detect in two halves. The picture's detection input needs no model, so it can be made
  // while the models still load; the time it takes counts as detection time all the same.
  struct DetectionInput {
    DetInput input;  // no blob for an empty picture
    double ms = 0;
  };
  static DetectionInput PrepareDetection(const cv::Mat& picture_bgr);
  Detection Detect(DetectionInput prepared);
  OcrResult Recognise(const cv::Mat& picture_bgr, const Detection& detection);

 private:
  struct PendingLoad;
  template <class Step>
  bool load_step(Step step);
  std::optional<OcrLine> read_box(const cv::Mat& picture, const Quad& box);

  std::unique_ptr<OrtRuntime> runtime_;
  std::unique_ptr<OrtModel> det_session_;
  std::unique_ptr<OrtModel> rec_session_;
  std::unique_ptr<OrtModel> cls_session_;
  std::unique_ptr<PendingLoad> pending_;
  std::vector<std::string> keys_;
  DetThresholds thresholds_;
  bool cls_enabled_ = false;
  std::string last_error_;
  std::string backend_ = "CPU";
};

}  // namespace glyphex
