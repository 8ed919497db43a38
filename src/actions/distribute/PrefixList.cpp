/*
 * Picks the entry for a file, reads and writes the list's settings element, and ties entries to
 * the folders, groups and status codes of the model. Changes to the entries are made on a separate
 * vector that is then published whole, while the default entry is a plain member changed in place.
 * Settings and list files carry only ids, so linking has to come before a target is used. The
 * configuration check therefore reloads first, links next and judges the targets last.
 */
#include "actions/distribute/PrefixList.h"

#include "actions/ActionNode.h"
#include "actions/korvenda/KorvendaSettings.h"
#include "app/CWException.h"
#include "app/Logs.h"
#include "model/flow/CErrorCheck.h"
#include "model/xml/CSave.h"
#include "model/files/File.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/xml/KeptXml.h"
#include "model/flow/ModelLookups.h"
#include "model/xml/XmlText.h"

#include <libxml/tree.h>

namespace actions {

prefixListType::prefixListType(int type) : entryType(type), defaultEntry(type) {
  // An empty list is stored at once so that entries() has something to point to; its callers
  // dereference the result without a test.
  entries_.store(std::make_shared<const Entries>());
}

void prefixListType::setEntries(Entries entries) {
  entries_.store(std::make_shared<const Entries>(std::move(entries)));
}

std::optional<prefixStruct> prefixListType::findMatch(const File& file, QString* name, bool fail,
                                                      const _xmlDoc* metadata) const {
  QString local;
  QString& subject = name ? *name : local;
  if (subject.isEmpty()) subject = file.name;
  // Holding the snapshot keeps this list alive through the loop, even if a reload publishes
  // another one meanwhile.
  const auto snapshot = entries();
  for (const prefixStruct& entry : *snapshot) {
    if (entry.match(file, subject, metadata)) return entry;
  }
  // With no match the name goes back to the file's own, even if the caller passed another:
  // "A_1.pdf" passed in for file "B.pdf" returns as "B.pdf". This also applies when the default
  // entry is used.
  subject = file.name;
  if (useDefaultPrefix) return defaultEntry;
  // The default entry is tried before this, so the error arises only when that entry is switched
  // off.
  if (fail) throwFail("Error 60: No matching prefix for file %s", file.name);
  return std::nullopt;
}

bool prefixListType::isWritten() const {
  // Only a status list can be left out; lists of the other types are written even when empty.
  return entryType != prefixEntryStatus || !entries()->empty() || usePrefix || synchronizeList;
}

void prefixListType::writeXML(CSave& out, const char* elementName) const {
  if (!isWritten()) return;
  out.add("<%s useprefix=\"%i\" synchronizelist=\"%s\" usedefaultprefix=\"%i\" enablesynchronize=\"%i\">\n", elementName,
          int(usePrefix), xmlAttributeValue(listFile), int(useDefaultPrefix), int(synchronizeList));
  defaultEntry.writeXML(out, true);
  // The entries of a synchronised list belong to its list file and are not stored twice. The
  // default entry has no place in that file, so it is written above in either case.
  if (!synchronizeList) {
    for (const prefixStruct& entry : *entries()) entry.writeXML(out, false);
  }
  out.add("</%s>\n", elementName);
}

void prefixListType::readXML(const _xmlNode* element, int positionOffset, int folderCount) {
  ElementAttributes list(element);
  synchronizeList = list.isOne(QStringLiteral("enablesynchronize"));
  useDefaultPrefix = list.isOne(QStringLiteral("usedefaultprefix"));
  usePrefix = list.isOne(QStringLiteral("useprefix"));
  listFile = limitedText(list.text(QStringLiteral("synchronizelist")), maxListPath);
  Entries read;
  for (const xmlNode* child = element->children; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE || xmlStrcmp(child->name, reinterpret_cast<const xmlChar*>("prefix")) != 0) {
      continue;
    }
    ElementAttributes attributes(child);
    // The marker only decides where the entry goes and is dropped before the entry reads its
    // attributes. If several entries carry it, the last one wins; if none does, defaultEntry keeps
    // what it had.
    const bool isDefault = attributes.peek(QStringLiteral("default")) == QStringLiteral("1");
    attributes.discard({"default"});
    prefixStruct entry(entryType);
    entry.readXML(attributes, {}, positionOffset, folderCount);
    if (isDefault) {
      defaultEntry = std::move(entry);
    } else {
      read.push_back(std::move(entry));
    }
  }
  setEntries(std::move(read));
}

void prefixListType::link(FlowModel& model) {
  // Text, PitStop and Korvenda entries have nothing to look up and pass through unchanged.
  const auto resolve = [&model, this](prefixStruct& entry) {
    if (entryType == prefixEntryFolder) {
      entry.folder = folderOfId(model, entry.prefixFolder);
    } else if (entryType == prefixEntryProjectGroup) {
      entry.targetIndex = findServerFolderIndex(model, entry.prefixFolder);
    } else if (entryType == prefixEntryStatus) {
      entry.targetIndex = findStatusCodeIndex(model, entry.prefixFolder);
    }
  };
  resolve(defaultEntry);
  // The published entries are const, so a copy is resolved and published in their place.
  Entries linked = *entries();
  for (prefixStruct& entry : linked) resolve(entry);
  setEntries(std::move(linked));
}

// The reverse of link: the folder pointer renews the stored number. An entry without a folder
// keeps the number it has.
void prefixListType::refreshIds() {
  if (entryType != prefixEntryFolder) return;
  const auto refresh = [](prefixStruct& entry) {
    if (entry.folder) entry.prefixFolder = entry.folder->id;
  };
  refresh(defaultEntry);
  Entries refreshed = *entries();
  for (prefixStruct& entry : refreshed) refresh(entry);
  setEntries(std::move(refreshed));
}

void prefixListType::synchronize(CErrorCheck& check, FlowNode* owner) {
  // A list that is switched off is neither reloaded, linked nor checked.
  if (!usePrefix) return;
  if (synchronizeList) {
    if (listFile.isEmpty()) {
      check.error(owner, "Synchronize %sprefixlist is on but no file has been entered",
                  entryType == prefixEntryStatus ? "status" : "");
    } else if (!loadList()) {
      // A failed load leaves the earlier entries in place, and they are still checked below.
      check.error(owner, "Could not load prefix list from file %s", listFile);
    }
  }
  // The parameter hides the method of the same name, hence the explicit this.
  this->check(check, owner);
}

void prefixListType::check(CErrorCheck& check, FlowNode* owner) {
  // Freshly loaded group and status entries hold a target index of -2, and checkEntry reports any
  // negative index, so linking comes first.
  link(check.model());
  if (useDefaultPrefix) checkEntry(defaultEntry, check, owner);
  for (const prefixStruct& entry : *entries()) checkEntry(entry, check, owner);
}

void prefixListType::checkEntry(const prefixStruct& entry, CErrorCheck& check, FlowNode* owner) const {
  const QString lead = QStringLiteral("Prefix '%1' :").arg(entry.prefix);
  switch (entryType) {
    case prefixEntryFolder:
      if (!entry.folder) check.error(owner, "%sPlease select a folder", lead);
      break;
    case prefixEntryProjectGroup:
      if (entry.targetIndex < 0) check.error(owner, "%sPlease select a valid project group", lead);
      break;
    case prefixEntryStatus:
      if (entry.targetIndex < 0) check.error(owner, "%sPlease select a valid status code", lead);
      break;
    case prefixEntryKorvenda:
      for (const QString& error : korvendaStruct::fromAttributes(entry.targetSettings).check(lead)) {
        check.error(owner, "%s", error);
      }
      break;
    default:
      break;
  }
}

void prefixListType::copy(const prefixListType& other) {
  // The type decides what prefixFolder means; copied across types, a project group id would be
  // taken for a folder number.
  if (other.entryType != entryType) throw std::logic_error("prefixListType::copy across entry types");
  *this = other;
}

}  // namespace actions
