/*
 * Out-of-line setters for the app-wide screen state; each only stores its value, so nothing is
 * told of a change and readers see it the next time they call the getter.
 */
#include "app/shell/AppState.h"

#include <utility>

namespace app {

void AppState::setOpenMyAds(bool value) { openMyAds_ = value; }
// Takes shared ownership of the advert and releases the one held before.
void AppState::setAdvertDetail(std::shared_ptr<velmo::VLAdvertDetail> value) { advertDetail_ = std::move(value); }
void AppState::setBackupQueryString(std::string value) { backupQueryString_ = std::move(value); }
void AppState::setIsFavoritingFromDetail(bool value) { isFavoritingFromDetail_ = value; }
void AppState::setCanSelectFirstItem(bool value) { canSelectFirstItem_ = value; }
void AppState::setIsSelectedLanguage(bool value) { isSelectedLanguage_ = value; }
void AppState::setShouldRotate(bool value) { shouldRotate_ = value; }

}  // namespace app
