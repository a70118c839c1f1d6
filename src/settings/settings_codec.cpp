/*
 * Converts settings records between JSON and C++ by means of tables: each record type has an array
 * of Field rows made by VX_FIELD, and read_record and write_record walk the same rows, so keys and
 * their order agree in both directions. read_settings parses the text, starts from a record
 * holding the values for absent keys, and lays the values it finds over it, going down into nested
 * records through the read_value overloads. The first error ends the read, and read_settings then
 * returns no record.
 */
#include "settings/settings_codec.h"

#include <bitset>
#include <cmath>
#include <limits>
#include <type_traits>

namespace settings {

using json::Node;
using json::ReadError;
using Kind = Node::Kind;
using ojson = nlohmann::ordered_json;

namespace {

ReadError out_of_range(const Node& n, const char* expected) {
  return "invalid value: " + json::describe(n) + ", expected " + expected + json::position_text(n);
}

// The node's kind picks the limit to test, since Unsigned numbers arrive in u and Negative ones in
// i. For uint16_t, 70000 exceeds 65535 and is refused; -5 fits int32_t, while no negative number
// fits an unsigned type. A Float node falls through to the type error, so 14.0 is not taken as 14.
template <class Int>
ReadError read_int(const Node& n, Int& out, const char* expected) {
  using L = std::numeric_limits<Int>;
  if (n.kind == Kind::Unsigned) {
    if (n.u > static_cast<uint64_t>(L::max())) return out_of_range(n, expected);
    out = static_cast<Int>(n.u);
    return std::nullopt;
  }
  if (n.kind == Kind::Negative) {
    if constexpr (std::is_unsigned_v<Int>) {
      return out_of_range(n, expected);
    } else {
      if (n.i < static_cast<int64_t>(L::min())) return out_of_range(n, expected);
      out = static_cast<Int>(n.i);
      return std::nullopt;
    }
  }
  return json::invalid_type(n, expected);
}

}  // namespace

ReadError read_value(const Node& n, bool& out) {
  if (n.kind != Kind::Bool) return json::invalid_type(n, "a boolean");
  out = n.boolean;
  return std::nullopt;
}
ReadError read_value(const Node& n, std::string& out) {
  if (n.kind != Kind::String) return json::invalid_type(n, "a string");
  out = n.text;
  return std::nullopt;
}
ReadError read_value(const Node& n, uint16_t& out) { return read_int(n, out, "u16"); }
ReadError read_value(const Node& n, uint32_t& out) { return read_int(n, out, "u32"); }
ReadError read_value(const Node& n, int32_t& out) { return read_int(n, out, "i32"); }
ReadError read_value(const Node& n, uint64_t& out) { return read_int(n, out, "u64"); }
// Whole numbers are accepted too, so a delay written as 3 reads as 3.0; beyond 2^53 the cast may
// round.
ReadError read_value(const Node& n, double& out) {
  switch (n.kind) {
    case Kind::Unsigned: out = static_cast<double>(n.u); return std::nullopt;
    case Kind::Negative: out = static_cast<double>(n.i); return std::nullopt;
    case Kind::Float: out = n.f; return std::nullopt;
    default: return json::invalid_type(n, "f64");
  }
}

template <class T>
ReadError read_value(const Node& n, std::vector<T>& out);

namespace {

// A record's reading rules: each field's key, reader and writer, whether it is required,
// and the names its errors use.
template <class R>
struct Field {
  const char* key;
  ReadError (*read)(const Node&, R&);
  ojson (*write)(const R&);
  // Consulted in the object form only; in the array form RecordRules::strict decides.
  bool required;
};

template <class R>
struct RecordRules {
  const char* expected;         // "struct WindowGeometry"
  const Field<R>* fields;
  size_t count;
  bool strict;                  // every key required
};

// Fields the text lacks keep what out held on entry, so the caller must put the fallback values
// there first. An error can leave out partly filled.
template <class R>
ReadError read_record(const Node& n, R& out, const RecordRules<R>& rules) {
  // Holds 128 rows at most: operator[] does no bounds check, so a longer table needs a wider set.
  std::bitset<128> seen;
  if (n.kind == Kind::Object) {
    for (const auto& [key, value] : n.members) {
      size_t idx = rules.count;
      for (size_t i = 0; i < rules.count; ++i) {
        if (key == rules.fields[i].key) {
          idx = i;
          break;
        }
      }
      if (idx == rules.count) continue;  // not a field: skipped
      // Tested before the reader runs, so a second value cannot overwrite the first. Repeats of
      // unknown keys are skipped above and raise no error.
      if (seen[idx]) return "duplicate field `" + key + "`" + json::position_text(value);
      seen[idx] = true;
      if (auto err = rules.fields[idx].read(value, out)) return err;
    }
    // Goes in table order, so {"y": 1} for a geometry reports x, although w and h are missing too.
    for (size_t i = 0; i < rules.count; ++i) {
      if (!seen[i] && rules.fields[i].required) {
        return "missing field `" + std::string(rules.fields[i].key) + "`" + json::position_text(n);
      }
    }
    return std::nullopt;
  }
  if (n.kind == Kind::Array) {
    // Checked before reading, because an element past the last row has no reader.
    if (n.items.size() > rules.count) {
      return "invalid length " + std::to_string(n.items.size()) + ", expected fewer elements in array" +
             json::position_text(n);
    }
    for (size_t i = 0; i < n.items.size(); ++i) {
      if (auto err = rules.fields[i].read(n.items[i], out)) return err;
    }
    // Comes after the elements, so a bad element is reported ahead of the length. For a geometry,
    // [10, 20, 800] reads three good numbers and then fails because 3 < 4.
    if (rules.strict && n.items.size() < rules.count) {
      return "invalid length " + std::to_string(n.items.size()) + ", expected " + rules.expected + " with " +
             std::to_string(rules.count) + " elements" + json::position_text(n);
    }
    return std::nullopt;
  }
  return json::invalid_type(n, rules.expected);
}

template <class R>
ojson write_record(const R& r, const RecordRules<R>& rules) {
  // ordered_json keeps insertion order, which makes the row order the key order of the output.
  ojson o = ojson::object();
  for (size_t i = 0; i < rules.count; ++i) o[rules.fields[i].key] = rules.fields[i].write(r);
  return o;
}

ojson to_json_value(bool v) { return v; }
ojson to_json_value(const std::string& v) { return v; }
ojson to_json_value(uint16_t v) { return v; }
ojson to_json_value(uint32_t v) { return v; }
ojson to_json_value(int32_t v) { return v; }
ojson to_json_value(uint64_t v) { return v; }
ojson to_json_value(double v) { return v; }  // non-finite is written as null; see settings_to_ordered
ojson to_json_value(const std::vector<uint64_t>& v) { return ojson(v); }
ojson to_json_value(const DesktopPreset& v) { return to_ordered(v); }
ojson to_json_value(const CustomShotPrefs& v) { return to_ordered(v); }
ojson to_json_value(const std::optional<WindowGeometry>& v) { return to_ordered(v); }
// Declared ahead because the vector overload below calls it, while its body needs kPresetRules.
ojson to_json_value(const CustomShotSizePreset& v);
ojson to_json_value(const std::vector<CustomShotSizePreset>& v) {
  ojson a = ojson::array();
  for (const auto& p : v) a.push_back(to_json_value(p));
  return a;
}

// The member's name becomes its JSON key, so renaming a member changes the file format. The
// lambdas capture nothing and so convert to the plain function pointers of Field; the member's
// type selects the read_value and to_json_value overloads, which must be declared before the table
// that uses them.
#define VX_FIELD(R, name, required)                                                  \
  Field<R> {                                                                          \
    #name, [](const Node& n, R& r) -> ReadError { return read_value(n, r.name); },    \
        [](const R& r) -> ojson { return to_json_value(r.name); }, required           \
  }

// Row order is part of the format, since the array form reads by position: [640, 480] means w =
// 640 and h = 480.
const Field<CustomShotSizePreset> kPresetFields[] = {
    VX_FIELD(CustomShotSizePreset, w, true),
    VX_FIELD(CustomShotSizePreset, h, true),
};
// The count is written by hand and must equal the number of rows: too large reads past the table,
// too small drops the last fields from reading and writing.
const RecordRules<CustomShotSizePreset> kPresetRules{"struct CustomShotSizePreset", kPresetFields, 2, true};

const Field<WindowGeometry> kGeometryFields[] = {
    VX_FIELD(WindowGeometry, x, true),
    VX_FIELD(WindowGeometry, y, true),
    VX_FIELD(WindowGeometry, w, true),
    VX_FIELD(WindowGeometry, h, true),
};
const RecordRules<WindowGeometry> kGeometryRules{"struct WindowGeometry", kGeometryFields, 4, true};

const Field<DesktopPreset> kPresetDesktopFields[] = {
    VX_FIELD(DesktopPreset, icons_hidden, false),      VX_FIELD(DesktopPreset, theme, false),
    VX_FIELD(DesktopPreset, wallpaper, false),         VX_FIELD(DesktopPreset, taskbar_autohide, false),
    VX_FIELD(DesktopPreset, hide_taskbar_badges, false), VX_FIELD(DesktopPreset, new_virtual_desktop, false),
};
const RecordRules<DesktopPreset> kDesktopRules{"struct DesktopPreset", kPresetDesktopFields, 6, false};

}  // namespace

ReadError read_value(const Node& n, CustomShotSizePreset& out) { return read_record(n, out, kPresetRules); }

// Items gather in a local list that replaces out only after the last one is read. With [5, -1] for
// unsigned numbers, 5 is collected, -1 fails, and out keeps its old content.
template <class T>
ReadError read_value(const Node& n, std::vector<T>& out) {
  if (n.kind != Kind::Array) return json::invalid_type(n, "a sequence");
  std::vector<T> list;
  list.reserve(n.items.size());
  for (const Node& item : n.items) {
    T v{};
    if (auto err = read_value(item, v)) return err;
    list.push_back(std::move(v));
  }
  out = std::move(list);
  return std::nullopt;
}

namespace {

ojson to_json_value(const CustomShotSizePreset& v) { return write_record(v, kPresetRules); }

const Field<CustomShotPrefs> kShotFields[] = {
    VX_FIELD(CustomShotPrefs, pos_on, false),   VX_FIELD(CustomShotPrefs, x, false),
    VX_FIELD(CustomShotPrefs, y, false),        VX_FIELD(CustomShotPrefs, size_on, false),
    VX_FIELD(CustomShotPrefs, w, false),        VX_FIELD(CustomShotPrefs, h, false),
    VX_FIELD(CustomShotPrefs, ratio_on, false), VX_FIELD(CustomShotPrefs, ratio, false),
    VX_FIELD(CustomShotPrefs, delay_on, false), VX_FIELD(CustomShotPrefs, delay_sec, false),
    VX_FIELD(CustomShotPrefs, custom_presets, false),
};
const RecordRules<CustomShotPrefs> kShotRules{"struct CustomShotPrefs", kShotFields, 11, false};

// Each SETTING entry of the included list becomes one row; its type and default are ignored here.
// The order of that list therefore sets both the key order and the positions of the array form.
const Field<Settings> kSettingsFields[] = {
#define SETTING(type, key, def) VX_FIELD(Settings, key, false),
#include "settings/fields.def"
#undef SETTING
};
// Stops the build when the list and kFieldCount disagree, since the rules below trust that count.
static_assert(std::size(kSettingsFields) == kFieldCount);
const RecordRules<Settings> kSettingsRules{"struct Settings", kSettingsFields, kFieldCount, false};

#undef VX_FIELD

}  // namespace

ReadError read_value(const Node& n, DesktopPreset& out) {
  // Starts from the record's own defaults, so a partial object does not mix with what the caller
  // held before.
  out = DesktopPreset{};
  return read_record(n, out, kDesktopRules);
}
ReadError read_value(const Node& n, CustomShotPrefs& out) {
  out = CustomShotPrefs{};
  return read_record(n, out, kShotRules);
}
ReadError read_value(const Node& n, std::optional<WindowGeometry>& out) {
  if (n.kind == Kind::Null) {
    out.reset();
    return std::nullopt;
  }
  // Read into a local first, so a failed read leaves the caller's geometry as it was.
  WindowGeometry g;
  if (auto err = read_record(n, g, kGeometryRules)) return err;
  out = g;
  return std::nullopt;
}

ojson to_ordered(const DesktopPreset& p) { return write_record(p, kDesktopRules); }
ojson to_ordered(const CustomShotPrefs& p) { return write_record(p, kShotRules); }
ojson to_ordered(const std::optional<WindowGeometry>& g) {
  return g ? write_record(*g, kGeometryRules) : ojson(nullptr);
}

Result<Settings> read_settings(std::string_view text) {
  auto tree = json::parse(text);
  if (!tree) return Error{tree.error()};
  // Not default_settings(): a file without autostart must read as false, although a fresh record
  // has it true.
  Settings s = missing_key_settings();
  if (auto err = read_record(*tree, s, kSettingsRules)) return Error{*err};
  return s;
}

Result<ojson> settings_to_ordered(const Settings& s) {
  // The library would write a non-finite number as null, which the double reader refuses, so the
  // next load would reject the whole file.
  if (!std::isfinite(s.custom_shot.delay_sec)) {
    return Error{"custom_shot.delay_sec is not a finite number"};
  }
  return write_record(s, kSettingsRules);
}

// The replace handler turns invalid UTF-8 into U+FFFD, where the default handler would throw.
std::string dump_pretty(const ojson& v) { return v.dump(2, ' ', false, ojson::error_handler_t::replace); }
std::string dump_compact(const ojson& v) { return v.dump(-1, ' ', false, ojson::error_handler_t::replace); }

Settings default_settings() { return Settings{}; }

Settings missing_key_settings() {
  Settings s;
  s.autostart = false;
  s.update_silent_install = false;
  return s;
}

}  // namespace settings
