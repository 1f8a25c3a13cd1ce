/*
 * Builds a table of full web addresses by joining the base address the settings give for an
 * endpoint's role with that endpoint's fixed path. build() finds the group that lists the product,
 * picks its internal test or production hosts, fills the table and then lets review addresses
 * replace some entries. Unusable settings leave entries out instead of failing, so a caller of
 * get() must be ready for nothing. loadSettings() reads the settings value that build() takes.
 */
#include "app/hall/base/network/HttpUrl.h"

#include "engine/base/Log.h"
#include "engine/platform/DataFile.h"

namespace hall {

const std::array<HttpUrl::Endpoint, 9>& HttpUrl::endpoints() {
  static const std::array<Endpoint, 9> list{{
      {RANK_URL, "webPage", "/yingkuipaihangbang/index.html"},
      {RECHARGE_ANY, "pay", "/recharge/pay"},
      // The suggestion box lives on the update host on internal test; the
      // settings say so by their "serviceCenter" role there.
      {SERVICE_CENTER, "serviceCenter", "/api/Suggestion/Send"},
      {CHECK_SERVER, "customerService", "/api/NoticeMaintenance/GetMaintainingStateByGameId"},
      {DIAMOND_SHOP_PRODUCT_LIST, "customerService", "/api/Mall/Product/List"},
      {DIAMOND_SHOP_ORDER_CREATE, "customerService", "/api/Mall/Order/Create"},
      {DIAMOND_SHOP_ORDER_LIST, "customerService", "/api/Mall/Order/List"},
      {GET_ACCESS_TOKEN, "oauth", "/api/oauth/getaccesstoken"},
      {GET_USER_INFOR, "oauth", "/api/oauth/getuserinfo"},
  }};
  return list;
}

namespace {

// The first group that lists the product wins, and malformed groups are passed over. The result
// points into settings, so it must not outlive them.
const engine::Value* groupOf(const engine::Value& settings, int productId) {
  const engine::Value* groups = settings.isRecord() ? settings.find("groups") : nullptr;
  if (!groups || !groups->isList()) return nullptr;
  for (const engine::Value& group : groups->asList()) {
    const engine::Value* products = group.isRecord() ? group.find("products") : nullptr;
    if (!products || !products->isList()) continue;
    for (const engine::Value& p : products->asList())
      if (p.isInt() && p.asInt() == productId) return &group;
  }
  return nullptr;
}

// A base address without a trailing "/", or nothing when unusable.
std::optional<std::string> base(const engine::Value& hosts, std::string_view role) {
  const engine::Value* v = hosts.isRecord() ? hosts.find(role) : nullptr;
  if (!v || !v->isString()) return std::nullopt;
  std::string s = v->asString();
  // The scheme must be written in lower case; an empty text or a bare host name gives nothing.
  if (!s.starts_with("http://") && !s.starts_with("https://")) return std::nullopt;
  while (s.ends_with('/')) s.pop_back();
  // Endpoint paths start with their own slash, so joining the two leaves exactly one between them.
  return s;
}

}  // namespace

HttpUrl HttpUrl::build(const engine::Value& settings, std::optional<int> productId, int serverType,
                       bool isReviewBuild) {
  HttpUrl table;
  // Without a product, or with another server type, the table stays empty and get() finds nothing.
  if (!productId || (serverType != kInternalTest && serverType != kProduction)) return table;
  const engine::Value* group = groupOf(settings, *productId);
  if (!group) return table;
  const engine::Value& hosts = (*group)[serverType == kInternalTest ? "internalTest" : "production"];
  for (const Endpoint& e : endpoints()) {
    std::optional<std::string> b = base(hosts, e.role);
    if (!b) {
      // A missing role costs only its own endpoints: without "oauth" two keys are left out and the
      // other seven are still tried.
      engine::log::warn("HttpUrl: no base address for", e.key, e.role);
      continue;
    }
    table.urls_.emplace(std::string(e.key), *b + std::string(e.path));
  }
  // On internal test the payment address stays as it is. On production the review address replaces
  // the entry, or adds it if the loop above found no host.
  if (isReviewBuild && serverType == kProduction) {
    if (std::optional<std::string> pay = base(settings["review"], "pay"))
      table.urls_.insert_or_assign(std::string(RECHARGE_ANY), *pay + "/recharge/pay");
  }
  // The review build's WeChat sign-in goes to the review server's OAuth host.
  if (isReviewBuild) {
    // Unlike payment, this applies to both server types. If the review address is unusable, the
    // entries made above stay.
    if (std::optional<std::string> oauth = base(settings["review"], "oauth")) {
      for (const Endpoint& e : endpoints())
        if (e.role == "oauth") table.urls_.insert_or_assign(std::string(e.key), *oauth + std::string(e.path));
    }
  }
  return table;
}

engine::Value HttpUrl::loadSettings(const engine::FileUtils& files) {
  std::optional<engine::Value> v = engine::loadDataFile(files, kSettingsFile);
  if (v && v->isRecord()) return std::move(*v);
  // The empty record returned after this has no groups, so build() gives an empty table from it.
  engine::log::error("HttpUrl: endpoint settings unreadable", kSettingsFile);
  return engine::Value::record();
}

std::optional<std::string> HttpUrl::get(std::string_view key) const {
  auto it = urls_.find(key);
  if (it == urls_.end()) return std::nullopt;
  return it->second;
}

}  // namespace hall
