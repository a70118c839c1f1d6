#pragma once
// What a picture translation answers, whichever service gave it.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace online_translate {

// One text region, in pixels of the picture that was sent (zero box when the service's
// rectangle could not be read).
struct TranslateRegion {
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t w = 0;
  uint32_t h = 0;
  std::string context;     // the source text the service recognised
  std::string translated;
  std::string bg_color;    // neither service sends one
  bool operator==(const TranslateRegion&) const = default;
};

struct TranslateResult {
  std::vector<TranslateRegion> regions;
  std::string fused_image_base64;  // the service's translated picture, as it sent it; may be empty
  uint32_t img_w = 0;              // size of the picture that was sent, the regions' pixel space
  uint32_t img_h = 0;
};

// The page's form: {"img_w", "img_h", "regions": [{"x", "y", "w", "h", "context",
// "translated", "bg_color"}], "fused_image_base64"} in this order.
nlohmann::ordered_json to_json(const TranslateResult& r);

}  // namespace online_translate
