/*
 * Keeps pin records in step with window life through short operations that lock one container at a
 * time, so another thread may see a pin whose records are only partly dropped.
 */
#include "pins/registry.h"

#include <fmt/format.h>

namespace pins {

PinRegistry& registry() {
  static PinRegistry reg;
  return reg;
}

// fetch_add answers the value before the increment, so the first label is "pin-0".
std::string new_pin_label(PinRegistry& reg) { return fmt::format("pin-{}", reg.next_label.fetch_add(1)); }

bool is_pin_label(const std::string& label) { return label.rfind("pin-", 0) == 0; }

void register_pin_window(PinRegistry& reg, const std::string& label) {
  reg.hidden.store(false);
  locked(reg.registered, [&](auto& s) { s.insert(label); });
}

void mark_placed(PinRegistry& reg, const std::string& label) {
  locked(reg.placed, [&](auto& s) { s.insert(label); });
}

bool is_placed(PinRegistry& reg, const std::string& label) {
  return locked(reg.placed, [&](auto& s) { return s.count(label) > 0; });
}

void forget_destroyed_window(PinRegistry& reg, const std::string& label) {
  // The erase is both test and claim: an unregistered label, or a second notice for the same one,
  // stops here and touches nothing else.
  if (!locked(reg.registered, [&](auto& s) { return s.erase(label) > 0; })) return;
  locked(reg.buffers, [&](auto& m) { m.erase(label); });
  locked(reg.payloads, [&](auto& m) { m.erase(label); });
  locked(reg.passthrough, [&](auto& s) { s.erase(label); });
  locked(reg.live_sigs, [&](auto& m) { m.erase(label); });
  locked(reg.placed, [&](auto& s) { s.erase(label); });
}

}  // namespace pins
