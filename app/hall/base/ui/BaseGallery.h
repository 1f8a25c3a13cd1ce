#pragma once
// The base UI folder's gallery states (dialogs, widgets, the framework's
// views); the gallery's main calls the folder's function, which calls one
// per file.
namespace hall {
namespace gallery {
class Registry;
}

void addBaseUiGallery(gallery::Registry& r);
void addDialogGallery(gallery::Registry& r);
void addWidgetGallery(gallery::Registry& r);
void addFrameworkGallery(gallery::Registry& r);

}  // namespace hall
