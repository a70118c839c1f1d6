/*
 * Turns a translation result into the page's JSON, using ordered_json because the default json
 * type would sort the keys; regions starts as an empty array so that no regions gives [] and not
 * null.
 */
#include "online_translate/types.h"

namespace online_translate {

nlohmann::ordered_json to_json(const TranslateResult& r) {
  nlohmann::ordered_json out;
  out["img_w"] = r.img_w;
  out["img_h"] = r.img_h;
  out["regions"] = nlohmann::ordered_json::array();
  for (const auto& g : r.regions) {
    nlohmann::ordered_json o;
    o["x"] = g.x;
    o["y"] = g.y;
    o["w"] = g.w;
    o["h"] = g.h;
    o["context"] = g.context;
    o["translated"] = g.translated;
    o["bg_color"] = g.bg_color;
    out["regions"].push_back(std::move(o));
  }
  out["fused_image_base64"] = r.fused_image_base64;
  return out;
}

}  // namespace online_translate
