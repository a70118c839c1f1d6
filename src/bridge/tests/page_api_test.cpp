/*
 * Feeds small command tables and operation lists to page_api_typescript and looks for the expected
 * pieces in the TypeScript it returns. The pieces are searched for rather than the whole text
 * compared, so the surrounding output can change without breaking these tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/page_api.h"

namespace bridge {
namespace {

// Fills the handler slot of a table entry; the tests read the generated text and never invoke it.
Reply none(const Invocation&) { return Json(nullptr); }

TEST(PageApi, EachCommandBecomesOneLineOfTypedArguments) {
  const std::vector<Command> table = {
      {"get_it", Mode::Sync, {}, none},
      {"set_it", Mode::Async, {{"text", Kind::Text}, {"on", Kind::Flag}, {"count", Kind::U32}, {"at", Kind::F64}}, none},
      {"maybe", Mode::Sync, {{"level", Kind::OptText}, {"id", Kind::OptU64}, {"region", Kind::OptI32List}, {"names", Kind::OptTextList}}, none},
      {"records", Mode::Sync, {{"prefs", Kind::Record, "Prefs"}, {"props", Kind::OptObject}}, none},
      {"pick", Mode::Sync, {{"kind", Kind::OneOf, {}, {}, {"a", "b'c"}}}, none},
      {"odd-name", Mode::Sync, {{"x-y", Kind::I32}}, none},
  };
  const std::string ts = page_api_typescript({table, {}, {}});
  // Each line holds one rule of the generator: no arguments give Record<string, never>, an
  // optional kind gets both the question mark and null, the quote in b'c is escaped, and names
  // with a hyphen are quoted.
  const std::vector<std::string> lines = {
      "  get_it: Record<string, never>;\n",
      "  set_it: { text: string; on: boolean; count: number; at: number };\n",
      // The native side takes an absent optional argument and a null one alike.
      "  maybe: { level?: string | null; id?: number | null; region?: number[] | null; names?: string[] | null };\n",
      "  records: { prefs: object; props?: object | null };\n",
      "  pick: { kind: 'a' | 'b\\'c' };\n",
      "  'odd-name': { 'x-y': number };\n",
  };
  for (const auto& line : lines) EXPECT_NE(ts.find(line), std::string::npos) << line << "in\n" << ts;
  // The names must come out in table order, which this unbroken run of three checks.
  EXPECT_NE(ts.find("export const commandNames: readonly CommandName[] = [\n  'get_it',\n  'set_it',\n  'maybe',\n"),
            std::string::npos);
}

TEST(PageApi, OperationsAreListedByKind) {
  const std::vector<Command> none_at_all;
  const std::string ts = page_api_typescript({none_at_all, {"window.close", "dialog.save"}, {"fs.writeFile"}});
  EXPECT_NE(ts.find("export const pageOpNames = [\n  'window.close',\n  'dialog.save',\n] as const;"), std::string::npos) << ts;
  EXPECT_NE(ts.find("export const rawPageOpNames = [\n  'fs.writeFile',\n] as const;"), std::string::npos) << ts;
  // An empty command table still yields the interface, with no members.
  EXPECT_NE(ts.find("export interface CommandArgs {\n}"), std::string::npos) << ts;
}

}  // namespace
}  // namespace bridge
