/*
 * Writes a back-end array of interface texts into the text database in a single transaction. For
 * each element it first updates or creates the resource row (its id and "section.key"), then the
 * text row for that resource and language. A malformed element or a failed save stops the loop and
 * rolls the whole transaction back. The resource ids touched so far are then evicted through the
 * touched-id set.
 */
#include "velmo/models/masterdata/VLTextResourceList.h"

#include <nlohmann/json.hpp>

#include "kit/db/DVDatabaseManager.h"
#include "platform/Log.h"
#include "velmo/json/JsonReader.h"
#include "velmo/models/masterdata/MasterDataSupport.h"
#include "velmo/models/masterdata/VLResource.h"
#include "velmo/models/masterdata/VLTextResource.h"
#include "velmo/modelcontext/ModelContext.h"

namespace velmo {

std::shared_ptr<kit::DVDatabaseQueue> VLTextResourceList::dbQueue() {
  return modelContext()->databaseManager().textResourcesDatabaseQueue();
}

bool VLTextResourceList::deserializeTextResources(std::int32_t /*status*/, const nlohmann::json& data) {
  if (!data.is_array()) return false;
  auto queue = dbQueue();
  // A null queue means the text database is not set up, and nothing is written.
  if (!queue) return false;
  detail::TouchedIds<VLResource> touched;
  const bool committed = queue->inTransactionWithResult([&](kit::DVDatabase& db, bool& rollback) {
    for (const auto& element : data) {
      platform::log("dict: " + detail::dumpJson(element));
      JsonReader reader(element);
      const std::int32_t resourceId = reader.int32("ResourceId");
      const auto key = reader.text("Key");
      const auto section = reader.text("Section");
      const auto language = reader.text("Language");
      const auto text = reader.text("Text");
      const bool isHtml = reader.boolean("IsHtml");
      // ok() covers every read above, so a single missing or mistyped field fails the whole
      // element.
      bool ok = reader.ok();
      if (ok) {
        auto resource = VLResource::getById(resourceId, db);
        if (!resource) resource = std::make_shared<VLResource>();
        resource->setResourceId(resourceId);
        // The id is recorded before the save, so a save that fails still has its id evicted after
        // the rollback.
        touched.add(resourceId);
        // A missing section or key becomes the text "(null)": Section "menu" with no Key gives the
        // resource key "menu.(null)".
        resource->setResourceKey(section.value_or("(null)") + "." + key.value_or("(null)"));
        ok = resource->insertOrUpdateInDb(db);
      }
      if (ok) {
        // A missing language is looked up and keyed as "(null)". Resource 17 with no language gets
        // id "17.(null)", while the stored language field stays null.
        const std::string code = language.value_or("(null)");
        auto textResource = VLTextResource::getByResourceId(resourceId, code, db);
        if (!textResource) textResource = std::make_shared<VLTextResource>();
        textResource->setId(VLTextResource::makeId(resourceId, code));
        textResource->setResourceId(resourceId);
        textResource->setText(text);
        textResource->setLanguage(language);
        textResource->setIsHtml(isHtml);
        ok = textResource->insertOrUpdateInDb(db);
      }
      if (!ok) {
        platform::log("Couldn't save textResources");
        rollback = true;
        // Returning leaves the loop at the first failure; with rollback set, nothing is committed
        // and committed comes back false.
        return;
      }
    }
  });
  // Eviction happens only on failure; after a commit, the cached resources match their rows.
  if (!committed) touched.evict();
  return committed;
}

}  // namespace velmo
