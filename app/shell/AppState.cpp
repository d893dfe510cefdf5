#include "app/shell/AppState.h"

#include "platform/ThreadCheck.h"

namespace app {

namespace {

template <class T>
bool assign(T& field, T value) {
  if (field == value) return false;
  field = std::move(value);
  return true;
}

}  // namespace

void AppState::setAdvertNumber(std::string value) {
  if (assign(advertNumber_, std::move(value))) changed(Field::AdvertNumber);
}
void AppState::setOpenMyAds(bool value) {
  if (assign(openMyAds_, value)) changed(Field::OpenMyAds);
}
void AppState::setAdvertDetail(std::shared_ptr<velmo::VLAdvertDetail> value) {
  if (assign(advertDetail_, std::move(value))) changed(Field::AdvertDetail);
}
void AppState::setBackupQueryString(std::string value) {
  if (assign(backupQueryString_, std::move(value))) changed(Field::BackupQueryString);
}
void AppState::setIsFavoritingFromDetail(bool value) {
  if (assign(isFavoritingFromDetail_, value)) changed(Field::IsFavoritingFromDetail);
}
void AppState::setCanSelectFirstItem(bool value) {
  if (assign(canSelectFirstItem_, value)) changed(Field::CanSelectFirstItem);
}
void AppState::setIsSelectedLanguage(bool value) {
  if (assign(isSelectedLanguage_, value)) changed(Field::IsSelectedLanguage);
}
void AppState::setShouldRotate(bool value) {
  if (assign(shouldRotate_, value)) changed(Field::ShouldRotate);
}

AppState::Subscription AppState::watch(std::function<void(Field)> watcher) {
  KIVANO_ASSERT_MAIN_THREAD();
  auto held = std::make_shared<std::function<void(Field)>>(std::move(watcher));
  watchers_.push_back(held);
  return Subscription(held);
}

void AppState::changed(Field field) {
  KIVANO_ASSERT_MAIN_THREAD();
  // A watcher may subscribe or end its subscription while being told: work on a copy.
  auto watchers = watchers_;
  for (const auto& weak : watchers)
    if (auto watcher = weak.lock()) (*watcher)(field);
  std::erase_if(watchers_, [](const auto& weak) { return weak.expired(); });
}

}  // namespace app
