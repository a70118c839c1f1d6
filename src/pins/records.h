#pragma once
// What the program keeps about a pin besides its picture: the pasted content, where and how
// a reopened pin shows itself, and the record a closed paste pin leaves for reopening.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace pins {

struct PinRestore {
  int32_t x = 0;  // outer top-left, physical pixels
  int32_t y = 0;
  double scale = 1.0;
  int32_t rotation = 0;  // degrees, a multiple of 90
  bool flip_h = false;
  bool flip_v = false;
  double opacity = 1.0;
  bool operator==(const PinRestore&) const = default;
};

struct PastePayload {
  std::string kind;                 // "image", "text" or "color"
  std::optional<std::string> text;  // a text pin's text
  std::optional<std::string> hex;   // a colour pin's "#RRGGBB"
  std::optional<PinRestore> restore;  // a reopened pin only
  bool operator==(const PastePayload&) const = default;
};

struct ClosedPin {
  PastePayload payload;              // restore cleared
  std::optional<std::string> bytes;  // the pin's PNG, when it had one
  double base_w = 0;                 // unzoomed content size, CSS pixels
  double base_h = 0;
  PinRestore view;                   // position and view state when it was closed
};

// The answer of "get_paste_content": absent members are left out.
nlohmann::ordered_json payload_json(const PastePayload& payload);

}  // namespace pins
