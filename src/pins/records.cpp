/*
 * Builds the JSON answer for a pin's content; ordered_json keeps insertion order, so the members
 * come out in the order they are added here.
 */
#include "pins/records.h"

namespace pins {

nlohmann::ordered_json payload_json(const PastePayload& p) {
  nlohmann::ordered_json out = {{"kind", p.kind}};
  if (p.text) out["text"] = *p.text;
  if (p.hex) out["hex"] = *p.hex;
  if (p.restore) {
    const PinRestore& r = *p.restore;
    out["restore"] = {{"x", r.x},           {"y", r.y},           {"scale", r.scale},    {"rotation", r.rotation},
                      {"flip_h", r.flip_h}, {"flip_v", r.flip_v}, {"opacity", r.opacity}};
  }
  return out;
}

}  // namespace pins
