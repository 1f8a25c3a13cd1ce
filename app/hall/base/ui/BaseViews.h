#pragma once
// The base UI folder's dialogs by module path: the message box, the loading
// dialog ({duration, text}) and the error view ({title, content}).
namespace hall {

class UiFramework;
class ViewRegistry;

void registerBaseUiViews(ViewRegistry& registry, UiFramework& fw);

}  // namespace hall
