/*
 * Turns a data file's name into a path and parses the JSON found there through the search paths.
 */
#include "engine/platform/DataFile.h"

#include <algorithm>

#include "engine/base/Log.h"

namespace engine {

std::string dataFilePath(std::string_view name) {
  std::string p(name);
  if (p.size() > 5 && p.ends_with(".json")) return p;
  // A name with a slash keeps its dots: "app/v1.2" gives "app/v1.2.json", while "app.v1" gives
  // "app/v1.json".
  if (p.find('/') == std::string::npos) std::replace(p.begin(), p.end(), '.', '/');
  return p + ".json";
}

std::optional<Value> loadDataFile(const FileUtils& files, std::string_view name) {
  std::string path = dataFilePath(name);
  auto text = files.readText(path);
  if (!text) {
    log::error("data file not found: " + path);
    return std::nullopt;
  }
  std::string err;
  auto v = Value::parseJson(*text, &err);
  if (!v) {
    log::error("data file malformed: " + path + ": " + err);
    return std::nullopt;
  }
  return v;
}

}  // namespace engine
