#include "app/screens/insertion/InsertionScreens.h"

#include <memory>

#include "app/screens/insertion/AddressViewController.h"
#include "app/screens/insertion/AdvertEditingViewController.h"
#include "app/screens/insertion/AdvertViewController.h"
#include "app/screens/insertion/AreasViewController.h"
#include "app/screens/insertion/InsertionCategoryViewController.h"
#include "app/screens/insertion/MyAdvertsViewController.h"
#include "app/screens/insertion/NewAdFreeTextViewCtronller.h"
#include "app/screens/insertion/NewAdViewController.h"
#include "app/screens/insertion/SingleSelectionViewController.h"
#include "app/shell/ScreenRegistry.h"

namespace app {

void registerInsertionScreens(ScreenRegistry& registry) {
  // Own adverts.
  registry.add<MyAdvertsViewController>("InsertionAdStoryboard", "MyAdvertsViewController");
  registry.add<AdvertEditingViewController>("InsertionAdStoryboard", "AdvertEditingViewController");
  registry.add<NewAdFreeTextViewCtronller>("InsertionAdStoryboard", "NewAdFreeTextViewCtronller");
  registry.add<SingleSelectionViewController>("InsertionAdStoryboard", "SingleSelectionViewController");
  registry.add<InsertionCategoryViewController>("InsertionAdStoryboard", "InsertionCategoryViewController");
  // The advert's address and its place search.
  registry.add<AddressViewController>("InsertionAdStoryboard", "AddressViewController");
  registry.add<AreasViewController>("InsertionAdStoryboard", "AreasViewController");
  // The published advert.
  registry.add<AdvertViewController>("InsertionAdStoryboard", "AdvertViewController");
}

RootScreens::Factory insertionRootScreen() {
  return [](const std::shared_ptr<ScreenEnvironment>& env) -> std::shared_ptr<ui::ViewController> {
    return std::make_shared<NewAdViewController>(env);
  };
}

}  // namespace app
