/*
 * Registers sample states of the goods dialog, each built from a literal list of ids and counts
 * and shown over the hall background. The lists cover one full row, a second short row, more rows
 * than fit, and no goods.
 */
#include "app/hall/bag/view/BagGallery.h"

#include "app/hall/bag/model/GoodsData.h"
#include "app/hall/bag/view/GetGoodsLayer.h"
#include "app/hall/base/ui/Gallery.h"
#include "app/hall/base/ui/GalleryBackdrop.h"

namespace hall::bag {

using engine::Value;
using gallery::Stage;

namespace {

Value goods(std::initializer_list<std::pair<std::int64_t, std::int64_t>> items) {
  Value list = Value::list();
  for (auto [id, count] : items) list.push_back(Value::record({{"m_itemId", id}, {"m_count", count}}));
  return list;
}

// The table may be a local because the dialog reads it only while its cells are being built and
// keeps no pointer to it.
std::shared_ptr<engine::Node> show(Stage& s, const Value& entries) {
  gallery::putHallBackground(s);
  GoodsData data(s.ui.files);
  auto dialog = std::make_shared<GetGoodsLayer>(s.fw, &data, entries);
  dialog->showDialog();
  return dialog;
}

}  // namespace

void addBagGallery(gallery::Registry& r) {
  r.add("GetGoodsLayer", "seven goods", [](Stage& s) {
    return show(s, goods({{-1, 100000}, {-2, 50}, {102, 2}, {103, 3}, {104, 4}, {105, 5}, {106, 6}}));
  });
  r.add("GetGoodsLayer", "two rows", [](Stage& s) {
    // Nine goods make a row of seven and a centred row of two; 777 is unknown to the table and
    // shows the generic picture.
    return show(s, goods({{-1, 123456789}, {-2, 50}, {9999, 1}, {103, 3}, {104, 4}, {105, 5}, {106, 6}, {102, 8},
                          {777, 1}}));
  });
  r.add("GetGoodsLayer", "many goods", [](Stage& s) {
    // A claim-all of many mails: more rows than the panel holds.
    Value list = Value::list();
    const std::int64_t kinds[] = {-1, -2, 102, 103, 104, 105, 106, 777};
    // The kinds repeat every eight entries, and 30 goods make five rows.
    for (int i = 0; i < 30; ++i)
      list.push_back(Value::record({{"m_itemId", kinds[i % 8]}, {"m_count", std::int64_t{(i + 1) * 10}}}));
    return show(s, list);
  });
  r.add("GetGoodsLayer", "nothing", [](Stage& s) { return show(s, Value::list()); });
}

}  // namespace hall::bag
