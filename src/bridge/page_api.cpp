#include "bridge/page_api.h"

#include <fmt/format.h>

#include "common/not_available.h"

namespace bridge {
namespace {

std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

// A key that is no plain identifier goes quoted.
std::string key(const std::string& s) {
  bool plain = !s.empty() && !(s[0] >= '0' && s[0] <= '9');
  for (char c : s) plain = plain && (c == '_' || c == '$' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
  return plain ? s : quoted(s);
}

std::string value_type(const ArgSpec& a) {
  switch (a.kind) {
    case Kind::Text:
    case Kind::OptText:
      return "string";
    case Kind::Flag:
    case Kind::OptFlag:
      return "boolean";
    case Kind::U32:
    case Kind::OptU32:
    case Kind::OptU16:
    case Kind::I32:
    case Kind::OptI32:
    case Kind::U64:
    case Kind::OptU64:
    case Kind::F64:
    case Kind::OptF64:
      return "number";
    case Kind::OptI32List:
      return "number[]";
    case Kind::OptTextList:
      return "string[]";
    // A record's fields are its reader's business; the pages give their own interface.
    case Kind::Object:
    case Kind::OptObject:
    case Kind::Record:
      return "object";
    case Kind::OneOf: {
      if (a.choices.empty()) return "never";
      std::string out;
      for (const auto& c : a.choices) out += (out.empty() ? "" : " | ") + quoted(c);
      return out;
    }
  }
  return "unknown";
}

// The native side reads an absent optional argument and a null one alike.
std::string arg_field(const ArgSpec& a) {
  if (is_optional(a.kind)) return fmt::format("{}?: {} | null", key(a.key), value_type(a));
  return fmt::format("{}: {}", key(a.key), value_type(a));
}

std::string name_list(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += fmt::format("  {},\n", quoted(n));
  return out;
}

}  // namespace

std::string page_api_typescript(const PageApi& api) {
  std::string out =
      "// Written by vx_page_api from the native command table and the shell's page operations;\n"
      "// do not edit. The build fails while this file differs from what the tool writes:\n"
      "//   build/<kind>/vx_page_api > pages/shared/generated/commands.ts\n"
      "\n"
      "// Each command's arguments as the page sends them (camelCase keys).\n"
      "export interface CommandArgs {\n";
  for (const auto& c : api.commands) {
    if (c.args.empty()) {
      out += fmt::format("  {}: Record<string, never>;\n", key(c.name));
      continue;
    }
    std::string fields;
    for (const auto& a : c.args) fields += (fields.empty() ? "" : "; ") + arg_field(a);
    out += fmt::format("  {}: {{ {} }};\n", key(c.name), fields);
  }
  out += "}\n\nexport type CommandName = keyof CommandArgs;\n\nexport const commandNames: readonly CommandName[] = [\n";
  std::vector<std::string> names;
  for (const auto& c : api.commands) names.push_back(c.name);
  out += name_list(names);
  out += "];\n\nexport const pageOpNames = [\n" + name_list(api.ops) + "] as const;\n\n";
  out += "export type PageOpName = (typeof pageOpNames)[number];\n\n";
  out += "export const rawPageOpNames = [\n" + name_list(api.raw_ops) + "] as const;\n\n";
  out += "export type RawPageOpName = (typeof rawPageOpNames)[number];\n\n";
  out += "// How an answer for a feature this build does not have yet begins.\n";
  out += fmt::format("export const NOT_AVAILABLE_PREFIX = {};\n", quoted(std::string(not_available::kPrefix)));
  return out;
}

}  // namespace bridge
