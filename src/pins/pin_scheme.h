#pragma once
// The "pin" scheme: a pin's picture by its label, for the program's own pages.
#include <string>
#include <utility>
#include <vector>

#include "pins/registry.h"

namespace pins {

struct PinSchemeAnswer {
  int status = 200;
  std::string content_type = "image/png";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// The label is the request address cut at its first "?", after its last "/". A label
// without a picture gets an empty body. `from_program_page` is false when the request did
// not come from one of the program's windows; such requests get nothing.
PinSchemeAnswer answer_pin_request(PinRegistry& reg, const std::string& uri, bool from_program_page);

std::string label_of_pin_uri(const std::string& uri);

}  // namespace pins
