#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"

namespace ui {

class ImageLoader;
class ImageView;
class PhotoBrowser;

// One picture of the browser: a URL loaded through the image loader, or an image at hand.
class Photo {
 public:
  static std::shared_ptr<const Photo> withURL(std::string url);
  static std::shared_ptr<const Photo> withImage(ImagePtr image);
  const std::string& url() const { return url_; }
  const ImagePtr& image() const { return image_; }

 private:
  std::string url_;
  ImagePtr image_;
};
using PhotoPtr = std::shared_ptr<const Photo>;

class PhotoBrowserDelegate {
 public:
  virtual ~PhotoBrowserDelegate() = default;
  virtual std::size_t numberOfPhotosInPhotoBrowser(PhotoBrowser& browser) = 0;
  // Null for an index the delegate has no photo for.
  virtual PhotoPtr photoBrowserPhotoAtIndex(PhotoBrowser& browser, std::size_t index) = 0;
  virtual void photoBrowserDidDisplayPhotoAtIndex(PhotoBrowser& browser, std::size_t index) {
    (void)browser;
    (void)index;
  }
  virtual void photoBrowserActionButtonPressed(PhotoBrowser& browser, std::size_t index) {
    (void)browser;
    (void)index;
  }
  // Done was tapped; the presenter closes the browser.
  virtual void photoBrowserDidFinishModalPresentation(PhotoBrowser& browser) = 0;
};

// A full-screen gallery: one photo per page, paged by dragging (snapping on the Animator) or by the arrows,
// each page zoomable (double tap, or setZoomScale) and, once zoomed, panned by dragging. Only the current
// page and its neighbours hold views; a page that moves to another photo cancels its earlier load.
// The title shows "index / count"; Done (right bar button) reports to the delegate. Main thread only.
class PhotoBrowser : public ViewController {
 public:
  explicit PhotoBrowser(std::weak_ptr<PhotoBrowserDelegate> delegate);
  ~PhotoBrowser() override;

  bool displayActionButton() const { return displayActionButton_; }
  void setDisplayActionButton(bool display);
  bool displayNavArrows() const { return displayNavArrows_; }
  void setDisplayNavArrows(bool display);
  // Fill the page (cropping) instead of fitting the photo into it.
  bool zoomPhotosToFill() const { return zoomPhotosToFill_; }
  void setZoomPhotosToFill(bool fill);
  void setPlaceholderImage(ImagePtr image) { placeholder_ = std::move(image); }
  // The loader the pages use; the shared one when not set.
  void setImageLoader(ImageLoader* loader) { loader_ = loader; }

  std::size_t numberOfPhotos() const { return count_; }
  std::size_t currentIndex() const { return current_; }
  // Clamped to the photos there are.
  void setCurrentPhotoIndex(std::size_t index);
  void showNextPhoto(bool animated);
  void showPreviousPhoto(bool animated);
  // Asks the delegate anew for the count and the photos.
  void reloadData();

  // Zoom of the current page: 1 shows the whole photo, up to 3.
  double zoomScale() const;
  void setZoomScale(double scale);
  // What a double tap does: zoom in around the point (in the browser's view), or back out when zoomed.
  void toggleZoom(Point point);

  // The photos that have a page now (the current one and its neighbours), ascending, and the image view of
  // one of them (null when it has none).
  std::vector<std::size_t> pagedIndexes() const;
  ImageView* imageViewForPhotoAtIndex(std::size_t index) const;
  // The toolbar's action button (what a choice it opens points at); null before the view loads.
  View* actionButton() const;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  class Page;
  class Pager;

 private:
  friend class Pager;
  void layoutPages(bool animated, double dragOffset = 0);
  void updatePages();
  void updateTitleAndControls();
  void moveTo(std::size_t index, bool animated);
  void done();
  std::shared_ptr<Page> currentPage() const;
  PhotoPtr photoAt(std::size_t index);

  std::weak_ptr<PhotoBrowserDelegate> delegate_;
  bool displayActionButton_ = false;
  bool displayNavArrows_ = false;
  bool zoomPhotosToFill_ = false;
  ImagePtr placeholder_;
  ImageLoader* loader_ = nullptr;
  std::size_t count_ = 0;
  std::size_t current_ = 0;
  bool loaded_ = false;
  std::shared_ptr<Pager> pager_;
  std::vector<std::shared_ptr<Page>> pages_;  // the pages in use (current and neighbours)
  std::vector<std::shared_ptr<Page>> spare_;  // pages to reuse
  std::shared_ptr<View> toolbar_;
};

}  // namespace ui
