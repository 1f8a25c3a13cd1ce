/*
 * Turns JSON text into an UpdateInfo or a Manifest, or into the reason it was refused. The file
 * loaders check the size and read the text, the text parsers make a Value of it, and
 * parseUpdateInfo and parseManifest walk that Value with a Reader for each record. Parsing stops
 * at the first fault and gives no partial result, so a caller has either a whole object or an
 * error text. The path checks are shared by both kinds and look at the text of a name only, not at
 * the disk. toValue and toJson go the other way, for manifests.
 */
#include "app/assetmgr/UpdateInfo.h"

#include <charconv>
#include <cmath>
#include <set>

#include "engine/base/WholeNumber.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/SafePath.h"

namespace hall {
namespace {

using engine::Value;

// Field readers: each returns false with the reason in `why`.
struct Reader {
  // Held by reference: the value must outlive the reader, and the pointers from field() point into
  // it.
  const Value& rec;
  std::string where;
  std::string why;

  const Value* field(std::string_view key, bool optional = false) {
    const Value* v = rec.find(key);
    // A JSON null counts as missing. An absent optional field gives nullptr and leaves why empty,
    // which is how the typed readers tell it from a failure.
    if ((!v || v->isNull()) && !optional) why = where + ": missing " + std::string(key);
    return v && !v->isNull() ? v : nullptr;
  }
  bool wrong(std::string_view key, std::string_view want) {
    why = where + ": " + std::string(key) + " is not " + std::string(want);
    return false;
  }
  bool integer(std::string_view key, std::int64_t& out, bool optional = false) {
    const Value* v = field(key, optional);
    // An absent optional field succeeds and leaves out untouched, so the caller's default stands.
    if (!v) return optional && why.empty();
    if (v->isInt()) {
      out = v->asInt();
      return true;
    }
    // A whole double inside the 64-bit range; the cast of any other is undefined.
    const double d = v->isDouble() ? v->asDouble() : 0.5;
    // The 0.5 given to anything that is not a double fails the trunc test, so a text is refused
    // like 3.5, while 3.0 is read as 3. The upper bound is exclusive because 2^63 is one more than
    // the largest 64-bit integer. NaN fails the range comparison.
    if (!(d >= -0x1p63 && d < 0x1p63) || std::trunc(d) != d) return wrong(key, "an integer");
    out = static_cast<std::int64_t>(d);
    return true;
  }
  bool number(std::string_view key, double& out) {
    const Value* v = field(key);
    if (!v) return false;
    if (!v->isNumber()) return wrong(key, "a number");
    out = v->asDouble();
    return true;
  }
  bool text(std::string_view key, std::string& out, bool optional = false) {
    const Value* v = field(key, optional);
    if (!v) return optional && why.empty();
    if (!v->isString()) return wrong(key, "a text");
    out = v->asString();
    return true;
  }
  bool urls(std::string_view key, UrlPair& out) {
    const Value* v = field(key);
    if (!v) return false;
    if (!v->isRecord()) return wrong(key, "a record");
    // The nested reader extends the location, so an error reads "description.updateUrl: missing
    // mainUrl". Its reason must be copied out, as the caller looks only at this reader's why.
    Reader r{*v, where + "." + std::string(key), {}};
    if (!r.text("mainUrl", out.mainUrl) || !r.text("reserveUrl", out.reserveUrl)) {
      why = r.why;
      return false;
    }
    return true;
  }
};

// A leading zero is refused so that "7" and "007" cannot both name package 7. Zero is no key
// either, since a nextPackageId of 0 ends a chain.
std::optional<int> packageKey(std::string_view key) {
  auto id = engine::parseWholeNumber<int>(key);
  if (!id || *id <= 0 || key.front() == '0') return std::nullopt;
  return id;
}

Loaded<PackageRec> parsePackage(int id, const Value& v) {
  const std::string where = "package " + std::to_string(id);
  if (!v.isRecord()) return Loaded<PackageRec>::fail(where + " is not a record");
  Reader r{v, where, {}};
  PackageRec p;
  p.id = id;
  // Read as 64 bits and narrowed only after the range check below: a direct cast to int could turn
  // 4294967297 into package 1.
  std::int64_t next = 0;
  // The first reader that fails ends the chain of conditions, so r.why holds the reason for that
  // field.
  if (!r.text("flistPath", p.flistPath) || !r.integer("version", p.version) || !r.integer("nextPackageId", next) ||
      !r.text("zipPath", p.zipPath) || !r.text("packageName", p.packageName) || !r.number("zipSize", p.zipSize))
    return Loaded<PackageRec>::fail(r.why);
  if (!isConfinedName(p.flistPath)) return Loaded<PackageRec>::fail(where + ": flistPath leaves the update folder");
  // Checked as a pair, because the zip's name and the package folder are both joined from these
  // two texts.
  if (!isConfinedPackageFolder(p.zipPath, p.packageName))
    return Loaded<PackageRec>::fail(where + ": zipPath and packageName leave the update folder");
  if (next < 0 || next > INT32_MAX) return Loaded<PackageRec>::fail(where + ": nextPackageId out of range");
  if (p.zipSize < 0) return Loaded<PackageRec>::fail(where + ": zipSize is negative");
  p.nextPackageId = static_cast<int>(next);
  return {p, {}};
}

}  // namespace

// The length test asks for something after the four characters of the prefix: "res/a" passes,
// "res/" does not.
bool isConfinedName(std::string_view name) {
  if (!engine::isSafeRelativePath(name)) return false;
  return (name.starts_with("res/") || name.starts_with("src/")) && name.size() > 4;
}

bool isConfinedPackageFolder(std::string_view zipPath, std::string_view packageName) {
  if (!engine::isSafeSegment(packageName)) return false;
  // The resources and scripts as a whole are packages too: "" + "res".
  if (zipPath.empty()) return packageName == "res" || packageName == "src";
  // "res/" and "src/" are named outright because without their slash they fail isConfinedName. A
  // deeper path is checked without it: "res/games/" passes as "res/games", while "games/" is
  // refused for its prefix.
  return zipPath.back() == '/' && (zipPath == "res/" || zipPath == "src/" ||
                                   isConfinedName(zipPath.substr(0, zipPath.size() - 1)));
}

// Uppercase digits are refused, so a digest has just one accepted spelling.
bool isMd5Text(std::string_view text) {
  if (text.size() != 32) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

Loaded<UpdateInfo> parseUpdateInfo(const Value& v) {
  using L = Loaded<UpdateInfo>;
  if (!v.isRecord()) return L::fail("the description is not a record");
  Reader r{v, "description", {}};
  UpdateInfo info;
  std::int64_t force = 0;
  // apkSize alone may be absent and then stays 0. A value of the wrong type is still refused.
  if (!r.integer("forceUpdate", force) || !r.integer("apkVersion", info.apkVersion) ||
      !r.integer("apkSize", info.apkSize, /*optional=*/true) || !r.urls("downloadapkUrl", info.downloadapkUrl) ||
      !r.urls("updateUrl", info.updateUrl) || !r.urls("downloadUrl", info.downloadUrl))
    return L::fail(r.why);
  info.forceUpdate = force;
  const Value* packages = r.field("package");
  if (!packages) return L::fail(r.why);
  if (!packages->isRecord()) return L::fail("description: package is not a record");
  // One bad package refuses the whole description, even when no chain leads to it. That a
  // nextPackageId names a package in the map is not checked here.
  for (const auto& [key, rec] : packages->asRecord()) {
    auto id = packageKey(key);
    if (!id) return L::fail("description: package key \"" + key + "\" is not a package id");
    auto p = parsePackage(*id, rec);
    if (!p) return L::fail(p.error);
    info.packages.emplace(*id, *p.value);
  }
  // Absent or null leaves pointInfo unset. Once the record is there, its fields are required,
  // except uidv.
  if (const Value* point = r.field("pointInfo", true)) {
    if (!point->isRecord()) return L::fail("description: pointInfo is not a record");
    Reader pr{*point, "pointInfo", {}};
    PointInfo pi;
    std::string uid;
    if (!pr.integer("totalv", pi.totalv) || !pr.text("channelv", pi.channelv) || !pr.text("setv", pi.setv))
      return L::fail(pr.why);
    // The first call only asks whether uidv is there, the second reads it: absent leaves it unset,
    // while a number in its place refuses the description.
    if (pr.field("uidv", true)) {
      if (!pr.text("uidv", uid)) return L::fail(pr.why);
      pi.uidv = uid;
    }
    info.pointInfo = std::move(pi);
  }
  return {std::move(info), {}};
}

Loaded<Manifest> parseManifest(const Value& v) {
  using L = Loaded<Manifest>;
  if (!v.isRecord()) return L::fail("the manifest is not a record");
  Reader r{v, "manifest", {}};
  Manifest m;
  if (!r.integer("version", m.version)) return L::fail(r.why);
  const Value* list = r.field("fileInfoList");
  if (!list) return L::fail(r.why);
  if (!list->isList()) return L::fail("manifest: fileInfoList is not a list");
  m.fileInfoList.reserve(list->asList().size());
  std::set<std::string> names;
  std::size_t i = 0;
  for (const Value& row : list->asList()) {
    // Rows are counted from 1 in error texts, so the first entry of the list is "manifest row 1".
    const std::string where = "manifest row " + std::to_string(++i);
    if (!row.isRecord()) return L::fail(where + " is not a record");
    Reader rr{row, where, {}};
    ManifestRow out;
    if (!rr.text("name", out.name) || !rr.text("md5", out.md5)) return L::fail(rr.why);
    if (!isConfinedName(out.name)) return L::fail(where + ": name \"" + out.name + "\" leaves the update folder");
    if (!isMd5Text(out.md5)) return L::fail(where + ": md5 is not 32 lowercase hexadecimal digits");
    // A row without a size loads with size unset, which stays distinct from a listed size of 0.
    if (rr.field("size", true)) {
      std::int64_t size = 0;
      if (!rr.integer("size", size)) return L::fail(rr.why);
      if (size < 0) return L::fail(where + ": size is negative");
      out.size = size;
    }
    // The row is moved into the list first, so the check below must take the name from back();
    // out.name no longer holds it.
    m.fileInfoList.push_back(std::move(out));
    // One name, one file: a second row would contradict the first.
    if (!names.insert(m.fileInfoList.back().name).second)
      return L::fail(where + ": name \"" + m.fileInfoList.back().name + "\" is listed twice");
  }
  return {std::move(m), {}};
}

Loaded<UpdateInfo> parseUpdateInfoText(std::string_view json) {
  std::string err;
  auto v = Value::parseJson(json, &err);
  if (!v) return Loaded<UpdateInfo>::fail("the description is not JSON: " + err);
  return parseUpdateInfo(*v);
}

Loaded<Manifest> parseManifestText(std::string_view json) {
  std::string err;
  auto v = Value::parseJson(json, &err);
  if (!v) return Loaded<Manifest>::fail("the manifest is not JSON: " + err);
  return parseManifest(*v);
}

Loaded<UpdateInfo> loadUpdateInfoFile(const std::string& path) {
  // The size is asked before the read, so an oversized file is not loaded into memory. An unknown
  // size counts as 0 and goes on to the read. A file of exactly kMaxDescriptionBytes, 1048576
  // bytes, still passes.
  if (engine::FileUtils::fileSize(path).value_or(0) > kMaxDescriptionBytes)
    return Loaded<UpdateInfo>::fail("the description at " + path + " is larger than " + std::to_string(kMaxDescriptionBytes) + " bytes");
  auto text = engine::FileUtils::readFile(path);
  if (!text || !engine::FileUtils::isFile(path)) return Loaded<UpdateInfo>::fail("no description at " + path);
  return parseUpdateInfoText(*text);
}

Loaded<Manifest> loadManifestFile(const std::string& path) {
  // The same order as for the description, with the larger bound of 8388608 bytes.
  if (engine::FileUtils::fileSize(path).value_or(0) > kMaxManifestBytes)
    return Loaded<Manifest>::fail("the manifest at " + path + " is larger than " + std::to_string(kMaxManifestBytes) + " bytes");
  auto text = engine::FileUtils::readFile(path);
  if (!text || !engine::FileUtils::isFile(path)) return Loaded<Manifest>::fail("no manifest at " + path);
  auto m = parseManifestText(*text);
  // Many manifests may be loaded in one run, so a parse error is given the path it came from.
  if (!m) m.error = path + ": " + m.error;
  return m;
}

Value toValue(const Manifest& m) {
  Value rows = Value::list();
  rows.asList().reserve(m.fileInfoList.size());
  for (const auto& r : m.fileInfoList) {
    Value row = Value::record({{"name", r.name}, {"md5", r.md5}});
    // The key is left out when no size is known. Writing 0 would come back from parseManifest as a
    // real size.
    if (r.size) row["size"] = *r.size;
    rows.asList().push_back(std::move(row));
  }
  return Value::record({{"version", m.version}, {"fileInfoList", std::move(rows)}});
}

// The text can be read back by parseManifestText, as the line break at the end is plain JSON
// whitespace.
std::string toJson(const Manifest& m) { return toValue(m).dump(1) + "\n"; }

}  // namespace hall
