/*
 * Writes a page's metadata fields into the item-code list under its lock, and tells from the
 * file's template node whether a project code is extracted.
 */
#include "indesign/InDesignItemMetadata.h"

#include "model/files/File.h"
#include "model/flow/FilenameTemplate.h"
#include "model/files/StoredItemCodes.h"
#include "model/flow/TemplateNode.h"

#include <mutex>

void setItemMetadata(storedItemCodesType& items, const QString& itemCode, const QString& projectCode,
                     const std::vector<std::pair<int, QString>>& fields) {
  // Held to the end, so lookup, fields and change mark form one step.
  std::lock_guard lock(items.mutex());
  itemCodeEntry* entry = items.lookup(itemCode, projectCode, true);
  if (!entry) return;
  for (const auto& [id, text] : fields) entry->setMeta(id, text);
  items.markChanged();
}

bool templateExtractsProjectCode(const File& file) {
  const templateType* node = file.fileTemplate();
  return node && node->filenameTemplate && !node->filenameTemplate->settings.nopccheck;
}
