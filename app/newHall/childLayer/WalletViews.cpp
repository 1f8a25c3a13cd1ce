#include "app/newHall/childLayer/WalletViews.h"

#include "app/newHall/childLayer/BankLayer.h"
#include "app/newHall/childLayer/BindZFBLayer.h"
#include "app/newHall/childLayer/ExchangeRmbLayer.h"

namespace hall::childLayer {

void registerWalletViews(ViewRegistry& registry, AppContext& ctx) {
  registerBankLayerViews(registry, ctx);
  registerExchangeRmbLayerViews(registry, ctx);
}

void addWalletGallery(gallery::Registry& r) {
  addBankLayerGallery(r);
  addExchangeRmbLayerGallery(r);
  addBindFormsGallery(r);
}

}  // namespace hall::childLayer
