// The XML to Quorvane action's processing: transform, complete and check
// every project group, project and item of the document, validate it
// against the settings' schemas, log it to xml.log and post it.
#include "actions/StyleSheet.h"
#include "actions/XmlDocument.h"
#include "actions/quorvane/AXMLQuorvane.h"
#include "actions/quorvane/QuorvanePoster.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "engine/MoveCopy.h"
#include "engine/quorvane/QuorvaneClient.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"
#include "model/files/FileQueues.h"
#include "model/flow/ActionEnvironment.h"
#include "model/flow/FlowModel.h"
#include "model/settings/ModelServices.h"
#include "model/flow/ModelLookups.h"
#include "model/flow/QuorvaneRecords.h"
#include "model/xml/SchemaCollection.h"
#include "model/settings/SettingsFile.h"
#include "model/files/StoredItemCodes.h"
#include "model/quorvane/WaitFiles.h"
#include "model/xml/XmlAttributes.h"
#include "model/xml/XmlText.h"
#include "platform/Owned.h"

#include <QDate>
#include <QFileInfo>
#include <QFile>
#include <QRegularExpression>

#include <libxml/tree.h>

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace actions {
namespace {

// A stored item-property value is cut to this many characters.
constexpr qsizetype longestPropertyValue = 4000;


const xmlChar* xml(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

// `absent` is returned only for a missing attribute. One that is present but not a number gives 0,
// since toInt yields 0 on failure.
int decimal(const xmlNode* element, const char* name, int absent) {
  const auto value = elementAttribute(element, name);
  return value ? value->trimmed().toInt() : absent;
}

// Adds the attribute or replaces its value. The plain value is passed: libxml2 keeps its own copy
// and escapes it when the document is saved, so callers must not escape it first.
bool setAttribute(xmlNode* element, const char* name, const QString& value) {
  return xmlSetProp(element, xml(name), xml(value.toUtf8().constData())) != nullptr;
}

bool isNamed(const xmlNode* node, const char* localName) {
  return node->type == XML_ELEMENT_NODE && qstrcmp(reinterpret_cast<const char*>(node->name), localName) == 0;
}

// Goes depth first and also looks inside a match, so nested elements of the same name are listed
// as well. The result is a separate list of pointers, which lets callers unlink nodes while they
// walk it.
void collect(xmlNode* parent, const char* localName, std::vector<xmlNode*>& out) {
  for (xmlNode* child = parent->children; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    if (isNamed(child, localName)) out.push_back(child);
    collect(child, localName, out);
  }
}

// The elements of that local name below `parent`, any namespace, document order.
std::vector<xmlNode*> descendants(xmlNode* parent, const char* localName) {
  std::vector<xmlNode*> found;
  collect(parent, localName, found);
  return found;
}

// Looks at all depths, not just at direct children, because projects and items may sit inside a
// wrapping list element. The const_cast only serves to share collect, which changes nothing.
bool hasElementChild(const xmlNode* parent, const char* localName) {
  std::vector<xmlNode*> found;
  collect(const_cast<xmlNode*>(parent), localName, found);
  return !found.empty();
}

QString nodeText(xmlDoc* document, xmlNode* node) {
  xmlBuffer* buffer = xmlBufferCreate();
  if (!buffer) return {};
  xmlNodeDump(buffer, document, node, 0, 0);
  QString text = QString::fromUtf8(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
  xmlBufferFree(buffer);
  return text;
}

QString groupName(const serverFolderType* group) { return group ? group->name : QString(); }

// A code as the case-insensitive compare sees it, unit by unit (a low
// surrogate stands for its whole character): two codes compare equal
// exactly when their keys are equal.
std::u32string foldedKey(const QString& code) {
  std::u32string key;
  key.reserve(std::size_t(code.size()));
  char32_t last = 0;
  // `last` holds the raw unit before this one, so a low surrogate can be joined with its high one
  // before folding. A pair therefore adds two entries to the key: the high unit alone, then the
  // folded whole character.
  for (const QChar unit : code) {
    const char32_t point = unit.isLowSurrogate() && QChar::isHighSurrogate(last)
                               ? QChar::surrogateToUcs4(char16_t(last), unit.unicode())
                               : unit.unicode();
    last = unit.unicode();
    key += QChar::toCaseFolded(point);
  }
  return key;
}

// The items of a document seen so far, by group, project code and item
// code (codes without case). A document of many items was compared item by
// item with all before it.
class SeenItems {
 public:
  // False when the item was seen before.
  bool insert(const serverFolderType* group, const QString& projectCode, const QString& itemCode) {
    // No folded character is above U+10FFFF, so the separator cannot stand in a code.
    return byGroup_[group].insert(foldedKey(projectCode) + char32_t(0xFFFFFFFF) + foldedKey(itemCode)).second;
  }

 private:
  // A null group is a key like the others: items whose group is not known are compared with one
  // another.
  std::unordered_map<const serverFolderType*, std::unordered_set<std::u32string>> byGroup_;
};

// An item that is stored under more than one project (setPc 5). firstItemOfProject adds the record
// with the further codes and a null item, handleItem fills in the item directly afterwards, and
// doAction turns each code into a project group of its own.
struct MultiProject {
  xmlNode* item;
  QStringList projectCodes;
};

// What handleGroup found out about one project_group element. The two flags say whether the
// model's id and name are to be written to it at the end; they are cleared for what the document
// itself supplied and for requests for a new group.
struct GroupState {
  serverFolderType* group = nullptr;
  bool writeId = true;
  bool writeName = true;
};

// What the items of one project element share. It is filled at the first item handled and not
// before, because with setPc 4 and 5 the project is found through the item code.
struct ProjectState {
  bool first = true;
  ProjectType* project = nullptr;
  QString code;
};

// One run of the action over one document.
class XmlRun {
 public:
  XmlRun(AXMLQuorvane& action, File& file, xmlDoc* document, ModelServices& services)
      : action_(action), file_(file), services_(services), model_(services.flowModel), document_(document) {}

  void handleGroup(xmlNode* element);
  // Whole project_group elements as XML text, collected during the run and put into the package by
  // doAction after the tree has been saved. Values set into them must be escaped by hand, since no
  // tree does it.
  QString extraEntries;
  std::vector<MultiProject> multiProjects;

 private:
  void handleProject(xmlNode* element, GroupState& group);
  void handleItem(xmlNode* item, xmlNode* project, GroupState& group, ProjectState& state);
  void firstItemOfProject(xmlNode* project, const QString& itemCode, GroupState& group, ProjectState& state);
  void itemStoredElsewhere(const QString& itemCode, const ProjectState& state);
  int statusOf(xmlNode* item, const QString& itemCode, const QString& projectCode);
  void itemProperties(xmlNode* item, itemCodeEntry* entry);
  void addStoredProperties(xmlNode* item, itemCodeEntry* entry, const QString& itemCode, const QString& projectCode);
  serverFolderType* chosenGroup() const;
  serverFolderType* groupForFile() const;
  void remove(xmlNode* node) {
    xmlUnlinkNode(node);
    removed_.emplace_back(node);  // freed with the run: records may still point at it
  }

  AXMLQuorvane& action_;
  File& file_;
  ModelServices& services_;
  FlowModel& model_;
  xmlDoc* document_;
  SeenItems seen_;
  // These nodes still belong to the document, and xmlFreeNode consults the document's dictionary,
  // so the run must be destroyed before the document is.
  std::vector<Owned<xmlNode, xmlFreeNode>> removed_;
};

serverFolderType* XmlRun::chosenGroup() const {
  const int index = action_.projectGroupIndex;
  if (index < 0 || std::size_t(index) >= model_.projectGroups.size()) return nullptr;
  return model_.projectGroups[std::size_t(index)].get();
}

serverFolderType* XmlRun::groupForFile() const {
  switch (action_.setProjectGroup) {
    case 1:
      return chosenGroup();
    case 2: {
      if (!action_.destinationPrefixes) return nullptr;
      try {
        const auto entry = action_.destinationPrefixes->findMatch(file_, nullptr, true, document_);
        const int index = entry ? findServerFolderIndex(model_, entry->prefixFolder) : -1;
        return index < 0 ? nullptr : model_.projectGroups[std::size_t(index)].get();
      } catch (const CWException& e) {
        // The file takes the matching error as its message and leaves its template.
        file_.setFailure(e, true);
        return nullptr;
      }
    }
    case 3:
      return file_.extras().projectGroup;
    default:
      return nullptr;
  }
}

// Settles the group first, then handles the projects, and writes id and name only at the end,
// because with setPc 4 and 5 the group becomes known while the projects are handled. A group left
// without projects is taken out of the document.
void XmlRun::handleGroup(xmlNode* element) {
  GroupState state;
  if (action_.setPc < 4) {
    if (action_.setProjectGroup != 0) {
      state.group = groupForFile();
      if (!state.group && !action_.createProjectGroup) throwFail("Error : No matching Project Group");
    } else {
      const int activity = decimal(element, "activity_type", -1);
      bool byIdOrName = false;
      // The attributes are tried in a fixed order: parent id, parent name, id, name; the first one
      // present decides. A parent id is only checked for existence and leaves state.group null, so
      // the later comparison of a project's group with this one does not apply.
      if (const auto parentId = elementAttribute(element, "parent_project_group_id")) {
        state.writeId = state.writeName = false;
        if (findServerFolderIndex(model_, parentId->trimmed().toInt()) < 0) throwFail("parent_project_group_id has invalid value");
      } else if (const auto parentName = elementAttribute(element, "parent_project_group_name")) {
        state.writeId = state.writeName = false;
        const int index = findServerFolderByName(model_, *parentName);
        if (activity != 10) throwFail("activity_type must be 10 (new) when parent_project_group_id is present");
        if (index < 0) throwFail("parent_project_group_id has invalid value");
        state.group = model_.projectGroups[std::size_t(index)].get();
        setAttribute(element, "parent_project_group_id", QString::number(state.group->id));
      } else if (const auto id = elementAttribute(element, "id")) {
        // The id in the document stays as it is, and the name is later written from the model. The
        // branch for the name does the reverse.
        state.writeId = false;
        byIdOrName = true;
        const int index = findServerFolderIndex(model_, id->trimmed().toInt());
        if (index >= 0) state.group = model_.projectGroups[std::size_t(index)].get();
      } else if (const auto name = elementAttribute(element, "name")) {
        state.writeName = false;
        byIdOrName = true;
        const int index = findServerFolderByName(model_, *name);
        if (index >= 0) state.group = model_.projectGroups[std::size_t(index)].get();
      } else {
        throwFail("Error 147: Neither projectgroup id nor name attributes found in xml");
      }
      // An id or name unknown to the model is an error only when no new group may be created;
      // otherwise the next block turns the element into a request for one.
      if (byIdOrName && !state.group && !action_.createProjectGroup) {
        throwFail("Error 148: Projectgroup does not have valid id or valid name");
      }
    }
    if (!state.group && action_.createProjectGroup) {
      // A request for a new group below the group chosen in the action.
      state.writeId = state.writeName = false;
      // The chosen group is the parent here, not the group itself. Without a valid choice the
      // parent id becomes -1.
      const serverFolderType* parent = chosenGroup();
      if (!setAttribute(element, "parent_project_group_id", QString::number(parent ? parent->id : -1))) {
        throwW("Could not set parent_project_group_id");
      }
      if (!setAttribute(element, "activity_type", QStringLiteral("10"))) throwW("Could not set activity_type");
      if (action_.setProjectGroup == 3 && !setAttribute(element, "name", file_.extras().projectGroupCode)) {
        throwW("Could not set name for projectgroup");
      }
    }
  }
  const std::vector<xmlNode*> projects = descendants(element, "project");
  // Groups, projects and items are all walked from last to first. This decides which of several
  // equal items survives: the one nearest the end of the document is seen first and kept.
  for (auto it = projects.rbegin(); it != projects.rend(); ++it) handleProject(*it, state);
  if (state.group && state.writeId) setAttribute(element, "id", QString::number(state.group->id));
  if (state.group && state.writeName) setAttribute(element, "name", state.group->name);
  if (!hasElementChild(element, "project")) remove(element);
}

void XmlRun::handleProject(xmlNode* element, GroupState& group) {
  const int activity = decimal(element, "activity_type", -1);
  const std::vector<xmlNode*> items = descendants(element, "item");
  ProjectState state;
  for (auto it = items.rbegin(); it != items.rend(); ++it) handleItem(*it, element, group, state);
  // A project that lost all its items, or had none, is dropped unless its activity_type is 0. A
  // missing activity_type reads as -1, so such a project is dropped too.
  if (!hasElementChild(element, "item") && activity != 0) remove(element);
}

// Finds the project for the whole element by way of its first handled item, checks it against the
// group, and writes code and name back to the element. An unknown code yields a placeholder
// project and not null, hence the isPlaceholder tests.
void XmlRun::firstItemOfProject(xmlNode* project, const QString& itemCode, GroupState& group, ProjectState& state) {
  const int mode = action_.setPc;
  switch (mode) {
    case 3:
      state.code = file_.projectCode;
      state.project = &findProjectByCode(model_, state.code);
      break;
    case 4:
      state.project = &action_.findProjectOfExistingItem(file_, itemCode, services_);
      state.code = state.project->filename_text;
      break;
    case 5: {
      if (!model_.itemCodeList().lookup(itemCode, QString(), false)) {
        throwW("Itemcode %s not found in Vandrel DB", itemCode);
      }
      QStringList codes;
      model_.itemCodeList().getProjectCodes(codes, itemCode);
      // The first code is used for this element, the others become extra entries. If the list
      // holds P1, P2 and P3, the element gets P1 and the record keeps P2 and P3, which end up as
      // two added project groups.
      state.code = codes.isEmpty() ? QString() : codes.takeFirst();
      state.project = &findProjectByCode(model_, state.code);
      state.code = model_.isPlaceholder(*state.project) ? state.code : state.project->filename_text;
      if (!codes.isEmpty()) multiProjects.push_back({nullptr, codes});
      break;
    }
    default: {
      // Modes 1 and 2 name no project of their own: the document's code counts.
      const auto code = elementAttribute(project, "vandrel_identity_id");
      if (!code) throwFail("Error 149: vandrel_identity_id attribute not found in xml");
      state.code = *code;
      state.project = &findProjectByCode(model_, state.code);
      break;
    }
  }
  const bool known = !model_.isPlaceholder(*state.project);
  // Here the projects decide the group: the first one with a group sets it for the element, and a
  // later project from another group is an error, since one project_group element can name only
  // one group.
  if (mode == 4 || mode == 5) {
    serverFolderType* own = getServerFolder(model_, *state.project);
    if (!group.group) {
      group.group = own;
      group.writeId = group.writeName = true;
    } else if (own != group.group) {
      throwFail("Project %s is in group %s but is gropued with project that belongs to project group %s in xml",
              state.project->name, groupName(own), groupName(group.group));
    }
  }
  // From mode 3 on the code does not come from the document, so the element's own values are
  // overwritten. An unknown project has no name in the model and gets its code as name.
  if (mode >= 3) {
    setAttribute(project, "vandrel_identity_id", state.code);
    setAttribute(project, "name", known ? state.project->name : state.code);
  }
  if (known && group.group && getServerFolder(model_, *state.project) != group.group) {
    throwFail("Error 151: Existing project (name %s) has different projectgroup (%s) than the project (projectgroup %s) with "
            "the same projectcode in xml file",
            state.project->name, groupName(getServerFolder(model_, *state.project)), groupName(group.group));
  }
  // Without a status setting nothing new may be introduced, so a project code the model does not
  // know ends the action here.
  if (!known && action_.setStatus == 0) {
    throwW("Error 150: XML 2 Quorvane action does not set status, this is only allowed for projects and items allready in "
           "Quorvane, but this projectcode (%s) does not exist in Quorvane",
           state.code);
  }
}

// Deals with an item code that is already stored under another project, when item codes must be
// unique. By the options it moves the old project's file away, adds an entry that sets a status on
// the old item, or does both.
void XmlRun::itemStoredElsewhere(const QString& itemCode, const ProjectState& state) {
  storedItemCodesType& list = model_.itemCodeList();
  QString stored;
  {
    // The lock covers only the lookup. The project code is copied out because the entry may not be
    // used after the unlock, and the lock on the active files is then taken without holding this
    // one.
    std::lock_guard lock(list.mutex());
    const itemCodeEntry* entry = list.lookup(itemCode, QString(), false);
    if (!entry) return;
    stored = entry->projectCode;
  }
  if (stored.compare(state.code, Qt::CaseInsensitive) == 0) {
    if (!action_.options[AXMLQuorvane::checkExistingStatus]) debugLog("item/projectcode is in database status will not be set");
    return;
  }
  if (action_.options[AXMLQuorvane::moveWhenExists] && action_.oldDestFolder) {
    ActiveFiles& files = model_.activeFiles();
    // Freed after the lock: the record's destructor posts to the window.
    std::unique_ptr<File> leaving;
    ActiveFilesLock lock = files.lock();
    for (std::size_t i = files.size(); i-- > 0;) {
      // Searches from the newest position back and stops at the first other file with the same
      // item code and the old project code, whether or not it could be moved. At most one file is
      // moved per item.
      File& other = files.at(i);
      if (&other == &file_ || other.itemCode.compare(itemCode, Qt::CaseInsensitive) != 0 ||
          other.projectCode.compare(stored, Qt::CaseInsensitive) != 0) {
        continue;
      }
      // A worker reading or writing that file keeps it: moving it away and
      // freeing its record under the worker would lose its work.
      if (fileHeldByWorker(other.state())) {
        debugLog("the file of the old project %s%s is in work: it is not moved", other.folder, other.name);
        break;
      }
      // A failed move is no error: the other file stays where it is.
      try {
        if (doMC(action_, other, other.name, action_.oldDestFolder)) leaving = files.take(other);
      } catch (const CWException& e) {
        debugLog("moving the file of the old project failed: %s", e.message());
        // The file stays in work where it was: the operator reads why.
        writelog("%s%s of the old project is not moved: %s", other.folder, other.name, e.message());
      }
      break;
    }
  }
  if (action_.options[AXMLQuorvane::setStatusWhenExists]) {
    ProjectType& old = findProjectByCode(model_, stored);
    const serverFolderType* oldGroup = getServerFolder(model_, old);
    if (!oldGroup) {
      debugLog("existing projeccode has no corresponding project");
      return;
    }
    // For example, item A1 is stored under P1 and now arrives under P2: the added group holds P1
    // with A1 and oldStatusId, while the document itself carries A1 under P2.
    extraEntries += platform::formatText(
        "<project_group id=\"%i\" name=\"%s\"><projects><project name=\"%s\" vandrel_identity_id=\"%s\"><items><item "
        "item_alias=\"%s\" status=\"%i\"/></items></project></projects></project_group>\n",
        oldGroup->id, xmlEscapeCopy(oldGroup->name), xmlEscapeCopy(old.name), xmlEscapeCopy(stored),
        xmlEscapeCopy(itemCode), action_.oldStatusId);
  }
}

// Works out the status in steps: by prefix match or the fixed setting, otherwise 0, then the
// reasons to suppress it. A result other than 0 is also handed to activateWaiting for this item
// and project.
int XmlRun::statusOf(xmlNode* item, const QString& itemCode, const QString& projectCode) {
  int status = 0;
  if (action_.setStatus == 2) {
    const auto entry = action_.statusPrefixes.findMatch(file_, nullptr, true, document_);
    status = entry ? entry->prefixFolder : 0;
  } else if (action_.setStatus == 1) {
    status = action_.statusId;
  }
  // Only the exact text "0" suppresses the status. Any other setstatus value keeps it and also
  // skips the check against the stored status codes: with statusId 20, setstatus="1" gives 20 even
  // for an item that already has a status stored.
  if (const auto setStatus = elementAttribute(item, "setstatus")) {
    if (*setStatus == QLatin1String("0")) status = 0;
  } else if (action_.statusDbCheck && model_.statusCodeList().lookup(itemCode, projectCode, false)) {
    status = 0;
  }
  if (status != 0) model_.statusCodeList().activateWaiting(itemCode, projectCode, status);
  return status;
}

// Stores the wanted properties with the entry and reduces the document to those meant for upload.
// A property without a data attribute is left untouched by both.
void XmlRun::itemProperties(xmlNode* item, itemCodeEntry* entry) {
  const std::vector<xmlNode*> properties = descendants(item, "item_property");
  const auto listed = [](const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
  for (auto it = properties.rbegin(); it != properties.rend(); ++it) {
    xmlNode* property = *it;
    const int id = decimal(property, "item_property_id", -1);
    auto value = elementAttribute(property, "data");
    if (!value) continue;
    bool changed = false;
    if (value->size() > longestPropertyValue) {
      value->truncate(longestPropertyValue);
      changed = true;
    }
    // Storing comes before the upload filter and before characters are removed, so a property can
    // be stored without being uploaded, and the stored text keeps its characters. With an id in
    // both lists, "a<b|c" is stored as it is and uploaded as "abc".
    for (const int storeId : action_.storeIds) {
      if (storeId == id && entry) entry->setMeta(id, *value);
    }
    if (!listed(action_.uploadIds, id)) {
      remove(property);
      continue;
    }
    // The pattern only removes characters, so a changed length is enough to tell that the value
    // changed. The attribute is rewritten only then or after the cut above.
    const qsizetype before = value->size();
    value->remove(QRegularExpression(QStringLiteral("[<>|]")));
    if (changed || value->size() != before) setAttribute(property, "data", *value);
  }
}

// Writes the stored values listed in metaIds into the item. An existing list and an existing
// property with the same id are reused, so no id is added twice; a value missing from the store
// ends the action with an error.
void XmlRun::addStoredProperties(xmlNode* item, itemCodeEntry* entry, const QString& itemCode, const QString& projectCode) {
  // New elements take the namespace of the root, so that they match the rest of the document. If
  // the root has none, xmlNewChild lets them inherit the namespace of their parent.
  xmlNs* space = xmlDocGetRootElement(document_) ? xmlDocGetRootElement(document_)->ns : nullptr;
  std::vector<xmlNode*> lists = descendants(item, "item_properties");
  xmlNode* list = lists.empty() ? xmlNewChild(item, space, xml("item_properties"), nullptr) : lists.front();
  // The caller passes null when item codes are not stored by this action or the project code is
  // empty; the entry may still exist from elsewhere.
  if (!entry) entry = model_.itemCodeList().lookup(itemCode, projectCode, false);
  if (!entry) throwFail("No stored info in database for itemcode %s with projectcode %s", itemCode, projectCode);
  for (const int id : action_.metaIds) {
    const auto text = entry->getMeta(id);
    if (!text) throwFail("No stored data with id %i in database for itemcode %s with projectcode %s", id, itemCode, projectCode);
    xmlNode* property = nullptr;
    for (xmlNode* candidate : descendants(list, "item_property")) {
      if (decimal(candidate, "item_property_id", -1) == id) property = candidate;
      if (property) break;
    }
    if (!property) property = xmlNewChild(list, space, xml("item_property"), nullptr);
    setAttribute(property, "item_property_id", QString::number(id));
    setAttribute(property, "data", *text);
  }
}

// The order of the steps matters: code, project, duplicate check, then whatever changes stored
// data or the item. A duplicate is thus dropped before it can set a status or overwrite stored
// properties.
void XmlRun::handleItem(xmlNode* item, xmlNode* project, GroupState& group, ProjectState& state) {
  QString itemCode;
  if (action_.setItemCode != 0) {
    itemCode = file_.itemCode;
  } else {
    const auto alias = elementAttribute(item, "item_alias");
    if (!alias) throwFail("Error 152: item_alias attribute not found in xml");
    itemCode = *alias;
    // Must be set before the project is looked up, as findProjectOfExistingItem searches the
    // stored codes by the file's item code. With several items the file ends up with the code of
    // the one handled last, which stands first in the document.
    file_.itemCode = itemCode;
  }
  if (state.first) {
    // Only setPc 5 with more than one project code adds a record, so the size before and after
    // tells whether there is one to complete with this item.
    const std::size_t records = multiProjects.size();
    firstItemOfProject(project, itemCode, group, state);
    if (multiProjects.size() > records) multiProjects.back().item = item;
    state.first = false;
  } else if (action_.setPc == 4) {
    ProjectType& other = action_.findProjectOfExistingItem(file_, itemCode, services_);
    if (&other != state.project) {
      throwFail("Error 155: Existing items belong to different projects (project codes: %s %s)", other.filename_text,
              state.code);
    }
  }
  // The key needs the group and project code found above. Codes are compared without case: of A1,
  // B2 and a1 in one project, a1 is handled first and stays, and A1 is removed.
  if (!seen_.insert(group.group, state.code, itemCode)) {
    remove(item);
    return;
  }
  if (model_.itemCodeList().itemCodeUnique.load()) itemStoredElsewhere(itemCode, state);
  if (action_.setItemCode != 0) setAttribute(item, "item_alias", file_.itemCode);
  if (state.project->hasPages() && itemCode.startsWith(QLatin1Char('0'))) {
    throwFail("Leading zeroes not allowed in 'item_alias' attribute for projects with pagenumbers");
  }
  setAttribute(item, "status", QString::number(statusOf(item, itemCode, state.code)));
  const bool store = action_.options[AXMLQuorvane::storeItemCode];
  itemCodeEntry* entry = store && !state.code.isEmpty() ? model_.itemCodeList().lookup(itemCode, state.code, true)
                                                          : nullptr;
  itemProperties(item, entry);
  if (store) {
    ActiveFiles& files = model_.activeFiles();
    ActiveFilesLock lock = files.lock();
    bool released = false;
    for (std::size_t i = files.size(); i-- > 0;) {
      File& waiting = files.at(i);
      // Files waiting for this item code are released only now, after the properties were stored,
      // so that they find the values when they go on. The queue is woken once for all of them.
      if (waiting.state() == fileWaiting && (waiting.waitType == 5 || waiting.waitType == 6) &&
          waiting.itemCode.compare(itemCode, Qt::CaseInsensitive) == 0) {
        waiting.waitType = waitNone;
        waiting.setState(fileReady);
        released = true;
      }
    }
    if (released) wakeFileQueue(model_, FileQueue::performAction);
  }
  // Has to follow itemProperties, which would otherwise remove the added properties again when
  // their ids are not in uploadIds.
  if (!action_.metaIds.empty()) addStoredProperties(item, entry, itemCode, state.code);
}

// Step of the style sheet: the document becomes the transformation's output.
// Empty output with the ignore setting: null.
XmlDocumentPtr transform(const AXMLQuorvane& action, xmlDoc* input, const File& file, bool& ignored) {
  ignored = false;
  if (!action.styleSheet) throwFail("Error 142: Could not put XML in processor");
  const QDate today = QDate::currentDate();
  // An XSLT parameter is evaluated as an XPath expression, so the inner quotes make it a string
  // instead of a number. Month and day are padded to two digits: month 3 becomes 03.
  const QByteArray date = platform::formatText("'%i%02i%02i'", today.year(), today.month(), today.day()).toLatin1();
  const char* parameters[] = {"todaydate", date.constData(), nullptr};
  // document() may read beside the order file: where it arrived and where it is in work.
  const QByteArray text =
      action.styleSheet->transform(input, parameters, {file.folder, QFileInfo(file.tempName).absolutePath()});
  // Without the ignore setting, empty output falls through to the parser, which cannot load it,
  // and ends as Error 145.
  if (text.trimmed().isEmpty() && action.options[AXMLQuorvane::ignoreEmptyXslOutput]) {
    debugLog("AXMLQuorvane::doAction empty xsl output ignored %s%s", file.folder, file.name);
    ignored = true;
    return nullptr;
  }
  XmlParseError error;
  XmlDocumentPtr loaded = parseXmlBytes(text, error);
  if (!loaded) throwFail("Error 145: Could not load output from XSL processor");
  return loaded;
}

// The extra entries replace the document's closing "</project_groups>" and what follows.
void appendExtraEntries(QByteArray& package, QString entries) {
  // The cut below also removes the closing tags of the list and the root, so the entries bring
  // both along to keep the document complete.
  entries += QStringLiteral("</project_groups></Quorvane_Import>");
  repairAttributeValues(entries);
  const qsizetype at = package.indexOf("</project_groups>");
  if (at < 0) {
    debugLog("could not find </project_groups> in xml to Quorvane");
    return;
  }
  package.truncate(at);
  package += entries.toUtf8();
}

}  // namespace

// Tries three sources in turn: the stored item codes, the other files in work, and the files
// waiting for a status. Only a hit in the first one also sets the file's project and project code.
// The first two locks end with their blocks, so no two of the three are held together.
ProjectType& AXMLQuorvane::findProjectOfExistingItem(File& file, const QString& itemCode,
                                                     ModelServices& services) const {
  FlowModel& model = services.flowModel;
  {
    storedItemCodesType& list = model.itemCodeList();
    std::lock_guard lock(list.mutex());
    if (const itemCodeEntry* entry = list.lookup(file.itemCode, QString(), false)) {
      file.projectCode = entry->projectCode;
      file.project = &findProjectByCode(model, entry->projectCode);
      return *file.project;
    }
  }
  {
    ActiveFiles& files = model.activeFiles();
    ActiveFilesLock lock = files.lock();
    for (std::size_t i = files.size(); i-- > 0;) {
      const File& other = files.at(i);
      if (&other != &file && other.itemCode.compare(itemCode, Qt::CaseInsensitive) == 0) return *other.project;
    }
  }
  waitFilesType& waiting = services.waitFiles;
  std::lock_guard lock(waiting.mutex());
  if (const WaitFile* entry = waiting.findByItemCode(itemCode, nullptr, nullptr); entry && entry->project) {
    return *entry->project;
  }
  throwW("Error 154: No matching existing file with itemcode %s", itemCode);
}

// Turns the file into the package for Quorvane and posts it: load, transform if a style sheet is
// set, handle the groups, validate, save, log, post. It returns early with true when empty output
// is ignored or when the document only serves to store item codes.
bool AXMLQuorvane::doAction(File& file, ActionEnvironment& environment) {
  debugLog("processAction %s file: %s%s action nr : %i %x", "XML to Quorvane", file.folder, file.name, file.actionIndex(),
           traceAddress(&file));
  // A file that already has its package goes straight to posting, so the document is not
  // transformed and its items are not handled a second time.
  if (!file.extras().postData.isEmpty()) return QuorvanePoster(*this).postBuffer(file, 0, !isCopy);
  // The groups stay readable for the log until the end: the document and the
  // run (which keeps the removed elements) outlive the handler below.
  std::vector<xmlNode*> groups;
  bool groupsSelected = false;
  XmlDocumentPtr document;
  // Declared after the document on purpose: locals are destroyed in reverse order, so the removed
  // elements are freed while their document still exists.
  std::optional<XmlRun> run;
  try {
    document = loadXMLDocument(file.tempName);
    if (styleSheetType != 0) {
      bool ignored = false;
      XmlDocumentPtr output = transform(*this, document.get(), file, ignored);
      if (ignored) return true;
      document = std::move(output);
    }
    xmlNode* root = xmlDocGetRootElement(document.get());
    if (!root) throwFail("Error getting getting root element");
    // A libxml2 document and a node begin with the same fields, so the search can start at the
    // document itself. That way a root element named project_group is found too.
    collect(reinterpret_cast<xmlNode*>(document.get()), "project_group", groups);
    groupsSelected = true;
    if (groups.size() >= 2 && setProjectGroup != 0 && setPc < 4) {
      throwFail("Error 146: There can only be one project group in a xml if option set projectgroup is enabled");
    }
    run.emplace(*this, file, document.get(), environment.services);
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) run->handleGroup(*it);
    // Storing the item codes was the whole task here, done by handleGroup above. The working file
    // is deleted unless this is a copy, and its name is cleared only when the deletion succeeded.
    if (options[storeItemCode] && options[noXmlUpload]) {
      if (!isCopy && !file.tempName.isEmpty() && QFile::remove(file.tempName)) file.tempName.clear();
      return true;
    }
    for (const MultiProject& record : run->multiProjects) {
      // Taken after all groups are handled, so the copied item carries its final status and
      // properties. It is already XML and is therefore inserted without escaping, unlike the names
      // and codes around it.
      const QString itemText = record.item ? nodeText(document.get(), record.item) : QString();
      for (const QString& code : record.projectCodes) {
        ProjectType& project = findProjectByCode(environment.services.flowModel, code);
        const serverFolderType* group = getServerFolder(environment.services.flowModel, project);
        run->extraEntries += platform::formatText(
            "<project_group id=\"%i\" name=\"%s\"><projects><project name=\"%s\" vandrel_identity_id=\"%s\"><items>%s"
            "</items></project></projects></project_group>\n",
            group ? group->id : -1, xmlEscapeCopy(groupName(group)), xmlEscapeCopy(project.name), xmlEscapeCopy(code),
            itemText);
      }
    }
    // Checked after all changes, so the schema judges the tree as the action leaves it. A document
    // that fails is kept as a package file, if there is a client, before the error is thrown.
    if (const auto failure = environment.services.flowModel.schemas.validate(document.get())) {
      if (const auto client = environment.services.flowModel.quorvaneClient()) {
        client->packages().savePackageFile(file.name, saveXmlToBytes(document.get()), true);
      }
      throwFail("Error 153: XML file could not be validated: %s (line %i pos %i : %s)", failure->reason, failure->line,
              failure->column, failure->source);
    }
    QByteArray package = saveXmlToBytes(document.get());
    if (!run->extraEntries.isEmpty()) appendExtraEntries(package, run->extraEntries);
    // Filled only once everything above has succeeded, because a buffer that is not empty makes
    // the next call skip all processing.
    file.editExtras().postData = package;
    file.editExtras().postDataLength = std::uint32_t(package.size());
    writeXmlLog(&groups, file, QString());
  } catch (const CWException& e) {
    // Records the failure with as much of the document as was read, then passes the error on to
    // the caller.
    writeXmlLog(groupsSelected ? &groups : nullptr, file, e.message());
    throw;
  }
  // Outside the try block, so an error while posting is not written to xml.log by the handler
  // above.
  return QuorvanePoster(*this).postBuffer(file, 0, !isCopy);
}

}  // namespace actions
