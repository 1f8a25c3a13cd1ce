#pragma once
// Data files: JSON read through the search paths into a Value: the
// configuration, design tables and catalogue, each a table; a module
// named by a dotted path ("app.hall.config.code.hall.Register") is the file
// "app/hall/config/code/hall/Register.json".
#include <optional>
#include <string>
#include <string_view>

#include "engine/base/Value.h"
#include "engine/platform/FileUtils.h"

namespace engine {

// "a.b.c" -> "a/b/c.json"; a name that already ends in ".json" is kept.
std::string dataFilePath(std::string_view moduleOrPath);

// The parsed file, or nullopt with a log line naming the path and the
// reason when it is missing or malformed.
std::optional<Value> loadDataFile(const FileUtils& files, std::string_view moduleOrPath);

}  // namespace engine
