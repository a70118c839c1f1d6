#pragma once
// A file name and the file type picked in a save dialog kept in agreement: the name's
// extension says which type is picked, and picking a type gives the name its extension.
#include <optional>
#include <string>
#include <vector>

namespace shell {

// The name with an extension of `extensions`: kept when it already has one of them (any
// case), else the first one takes the place of its extension, or is added when it has none.
// A name with nothing before its only dot (".hidden") counts as having none. An empty
// name or an empty list leaves the name as it is.
std::string name_for_type(const std::string& name, const std::vector<std::string>& extensions);

// The first type whose extensions hold the name's extension (any case).
std::optional<size_t> type_of_name(const std::string& name, const std::vector<std::vector<std::string>>& types);

// A file dialog's pattern for the names with `extension` in any case ("*.[jJ][pP][gG]"):
// GTK 3 matches its patterns case by case, and cameras name their pictures DSC_0001.JPG.
std::string any_case_pattern(const std::string& extension);

}  // namespace shell
