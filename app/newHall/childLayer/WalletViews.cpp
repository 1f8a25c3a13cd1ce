/*
 * Gathers the wallet windows' registrations and gallery states behind two calls, so that callers
 * need not know the single windows.
 */
#include "app/newHall/childLayer/WalletViews.h"

#include "app/newHall/childLayer/BankLayer.h"
#include "app/newHall/childLayer/BindZFBLayer.h"
#include "app/newHall/childLayer/ExchangeRmbLayer.h"
#include "app/newHall/childLayer/ExchangeRmbRecordLayer.h"

namespace hall::childLayer {

void registerWalletViews(ViewRegistry& registry, AppContext& ctx) {
  registerBankLayerViews(registry, ctx);
  registerExchangeRmbLayerViews(registry, ctx);
  registerExchangeRmbRecordViews(registry, ctx);
}

// The binding forms have gallery states here, though registerWalletViews makes no registration
// call for them.
void addWalletGallery(gallery::Registry& r) {
  addBankLayerGallery(r);
  addExchangeRmbLayerGallery(r);
  addBindFormsGallery(r);
  addExchangeRmbRecordGallery(r);
}

}  // namespace hall::childLayer
