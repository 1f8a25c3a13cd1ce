#pragma once
// The update screens' gallery states; the gallery's main calls the folder's
// function, which calls one per file.
namespace hall {
namespace gallery {
class Registry;
}

void addAssetViewGallery(gallery::Registry& r);
void addUpdateLayerGallery(gallery::Registry& r);
void addPackageProgressGallery(gallery::Registry& r);

}  // namespace hall
