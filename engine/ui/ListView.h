#pragma once
// A scrolling list of widgets, one after another from the top (vertical)
// or from the left (horizontal), with a margin between items. Items are
// added as they are or made from a template item: setItemModel with a
// widget built from a layout file, then pushBackDefaultItem clones it from
// its layout description.
#include <functional>
#include <memory>
#include <vector>

#include "engine/ui/ScrollView.h"

namespace engine {

enum class ListViewGravity { Left, Right, CenterHorizontal, Top, Bottom, CenterVertical };
enum class ListViewEventType { OnSelectedItemStart, OnSelectedItemEnd };

class ListView : public ScrollView {
 public:
  using EventCallback = std::function<void(ListView& sender, ListViewEventType type)>;
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  explicit ListView(UiContext& ctx) : ScrollView(ctx) {}
  static std::shared_ptr<ListView> create(UiContext& ctx) { return std::make_shared<ListView>(ctx); }
  std::string_view typeName() const override { return "ListView"; }

  void setItemModel(std::shared_ptr<Widget> model) { model_ = std::move(model); }
  const std::shared_ptr<Widget>& getItemModel() const { return model_; }
  // Without a model, or with one not made from a layout, nothing is added
  // (logged) and null returned.
  std::shared_ptr<Widget> pushBackDefaultItem();
  std::shared_ptr<Widget> insertDefaultItem(std::size_t index);
  void pushBackCustomItem(std::shared_ptr<Widget> item);
  void insertCustomItem(std::shared_ptr<Widget> item, std::size_t index);
  void removeItem(std::size_t index);
  void removeLastItem();
  void removeAllItems();
  Widget* getItem(std::size_t index) const;
  const std::vector<std::shared_ptr<Widget>>& getItems() const { return items_; }
  std::size_t getIndex(const Widget* item) const;

  void setItemsMargin(float margin);
  float getItemsMargin() const { return margin_; }
  void setGravity(ListViewGravity gravity);
  // Places the items again (after their sizes changed).
  void refreshView();
  void addEventListener(EventCallback callback) { listCallback_ = std::move(callback); }
  // The item of the last selection, npos before any.
  std::size_t getCurSelectedIndex() const { return selected_; }

 protected:
  void interceptTouchEvent(TouchEventType type, Widget& sender, const Touch& touch) override;

 private:
  std::size_t itemIndexOf(const Widget& descendant) const;
  void fireList(ListViewEventType type);
  std::shared_ptr<Widget> model_;
  std::vector<std::shared_ptr<Widget>> items_;
  float margin_ = 0;
  ListViewGravity gravity_ = ListViewGravity::CenterHorizontal;
  std::size_t selected_ = npos;
  EventCallback listCallback_;
};

}  // namespace engine
