/*
 * Looks for a PitStop Server below a program root, lists the profile and Action List files it
 * offers, and moves one settings record between XML attributes and fields. The overloads that take
 * kept attributes wrap them in a small reader and run the same code as those for an XML element.
 * The check compares the record's relative names with the lists the search has filled, so the
 * search has to come first; absolute paths are looked up as files instead. Three name lists at the
 * top describe the attributes, and the order of one of them is tied to arrays in the reader and
 * the writer.
 */
#include "model/settings/PitstopSettings.h"

#include "model/flow/CErrorCheck.h"
#include "model/xml/CSave.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// Deep enough for any installation; a deeper tree is not searched further.
constexpr int maxSearchDepth = 16;

// Serves isAttribute alone: the reader and the writer spell these names out themselves, so a new
// text attribute goes into all three places.
const QStringList textAttributes{QStringLiteral("pitstoppdf"), QStringLiteral("pitstopactions"),
                                 QStringLiteral("pitstopreport"), QStringLiteral("pitstopwarning"),
                                 QStringLiteral("pitstoperror")};
// Entry i belongs to entry i of the pointer array in readXML and of the value array in writeXML.
// Both loops run to this list's size, so a name added here without its partner there would read
// past the end of those arrays.
const QStringList switchAttributes{QStringLiteral("pitstopreportsuccess"), QStringLiteral("pitstopreportwarning"),
                                   QStringLiteral("pitstopreporterror"), QStringLiteral("pitstopoutputwarning"),
                                   QStringLiteral("pitstopoutputerror")};
// These are the names the two insert rules build from their prefixes: "pitstopreport" + "at" gives
// "pitstopreportat".
const QStringList ruleAttributes{QStringLiteral("pitstopreportforward"), QStringLiteral("pitstopreportat"),
                                 QStringLiteral("pitstopreportinsertleft"), QStringLiteral("pitstoperrorforward"),
                                 QStringLiteral("pitstoperrorat"), QStringLiteral("pitstoperrorinsertleft")};

// Without NoDotAndDotDot the recursion would enter the same folder and its parent again;
// NoSymLinks keeps a link to a higher folder from doing the same.
const QDir::Filters searchFilter = QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks;

// The folder holding the server marker, depth-first in the order the file
// system returns the entries.
QString findServer(const QString& folder, int depth) {
  const QDir dir(folder);
  for (const QFileInfo& entry : dir.entryInfoList(searchFilter, QDir::NoSort)) {
    if (entry.isDir()) {
      // The start folder has depth 0, so a folder 16 levels below it still has its files compared;
      // only its subfolders are skipped.
      if (depth >= maxSearchDepth) continue;
      const QString found = findServer(entry.filePath(), depth + 1);
      // A hit below ends the search before the later entries of this folder are seen, so of
      // several installations the first one in directory order wins.
      if (!found.isEmpty()) return found;
    } else if (entry.fileName().compare(QLatin1String(PitstopResources::serverMarker), Qt::CaseInsensitive) == 0) {
      return folder;
    }
  }
  return {};
}

// Appends the files under `folder` whose extension is `extension` (any
// case), as paths relative to `base`.
void listFiles(const QString& base, const QString& folder, const QString& extension, QStringList& names, int depth) {
  // `base` stays the same through the recursion while `folder` descends, so a file in a subfolder
  // keeps that subfolder in its name.
  const QDir dir(folder);
  for (const QFileInfo& entry : dir.entryInfoList(searchFilter, QDir::NoSort)) {
    if (entry.isDir()) {
      if (depth < maxSearchDepth) listFiles(base, entry.filePath(), extension, names, depth + 1);
    } else if (entry.suffix().compare(extension, Qt::CaseInsensitive) == 0) {
      names.append(entry.filePath().mid(base.size()));
    }
  }
}

QStringList listed(const QString& folder, const char* extension) {
  QStringList names;
  // A missing folder gives an empty list, and the check then reports every relative name as not
  // found.
  if (!QFileInfo(folder).isDir()) return names;
  listFiles(folder, folder, QLatin1String(extension), names, 0);
  // The directory order is arbitrary, hence the sort. Names that differ only in case compare as
  // equal, so their order among themselves is not fixed.
  std::sort(names.begin(), names.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  return names;
}

// A missing attribute gives an empty text, not the field's start value: reading an element without
// `pitstoperror` clears "_error".
QString textOf(const XmlAttributes& element, const QString& name, qsizetype length) {
  return element.attribute(name).value_or(QString()).left(length);
}

// A missing attribute compares unequal to "1" and so reads as false, even for the switches that
// start as true.
bool switchOf(const XmlAttributes& element, const QString& name) {
  return element.attribute(name) == QLatin1String("1");
}

// Lets kept attributes pass as an XML element. It holds a reference only, so the attributes must
// outlive it; the callers here use it as a temporary within a single call.
class KeptAttributeReader : public XmlAttributes {
 public:
  explicit KeptAttributeReader(const KeptAttributes& attributes) : attributes_(attributes) {}
  std::optional<QString> attribute(const QString& name) const override { return keptValue(attributes_, name); }

 private:
  const KeptAttributes& attributes_;
};

}  // namespace

PitstopResources PitstopResources::locate(const QString& programFilesRoot) {
  PitstopResources resources;
  // With an empty root the search path would become a relative "Enfocus", looked up from the
  // working directory.
  if (programFilesRoot.isEmpty()) return resources;
  resources.serverFolder = findServer(QDir(programFilesRoot).filePath(QStringLiteral("Enfocus")), 0);
  if (resources.serverFolder.isEmpty()) return resources;
  // The closing "/" matters: listFiles cuts off as many characters as this path has, and without
  // it the names would start with "/" and count as absolute paths.
  resources.profilesFolder = resources.serverFolder + QStringLiteral("/Resources/PDF Profiles/");
  resources.actionListsFolder = resources.serverFolder + QStringLiteral("/Resources/Action Lists/");
  resources.profileNames = listed(resources.profilesFolder, "ppp");
  resources.actionListNames = listed(resources.actionListsFolder, "eal");
  return resources;
}

// Both rules start with the marker text "." and with -1 as position, since numeric positions count
// from 0. Reading an element without the `at` and `forward` attributes leaves those start values,
// but a missing `insertleft` turns insertLeft off.
pitstopSettingsType::pitstopSettingsType() {
  for (insertType* rule : {&reportInsert, &errorInsert}) {
    rule->at = -1;
    rule->atText = QStringLiteral(".");
    rule->forward = false;
    rule->insertLeft = true;
  }
}

bool pitstopSettingsType::isAttribute(const QString& name) {
  return textAttributes.contains(name) || switchAttributes.contains(name) || ruleAttributes.contains(name);
}

// The cut at the maximum length can fall inside the last Action List name, which is then looked up
// in its shortened form.
void pitstopSettingsType::readProfileAttrs(const XmlAttributes& element) {
  profile = textOf(element, QStringLiteral("pitstoppdf"), profileLength);
  actionLists = textOf(element, QStringLiteral("pitstopactions"), actionListsLength);
}

void pitstopSettingsType::writeProfileAttrs(CSave& out) const {
  out.addAttribute(u"pitstoppdf", profile);
  out.addAttribute(u"pitstopactions", actionLists);
}

void pitstopSettingsType::readXML(const XmlAttributes& element) {
  readProfileAttrs(element);
  reportInsert.readXML(element);
  errorInsert.readXML(element);
  reportText = textOf(element, QStringLiteral("pitstopreport"), textLength);
  warningText = textOf(element, QStringLiteral("pitstopwarning"), textLength);
  errorText = textOf(element, QStringLiteral("pitstoperror"), textLength);
  // Same order as switchAttributes, because the loop pairs them by index.
  bool* const switches[] = {&reportSuccess, &reportWarning, &reportError, &outputWarning, &outputError};
  for (qsizetype i = 0; i < switchAttributes.size(); ++i) *switches[i] = switchOf(element, switchAttributes[i]);
}

// The reader is an XmlAttributes, so this call picks the other overload and does not recurse.
void pitstopSettingsType::readXML(const KeptAttributes& attributes) { readXML(KeptAttributeReader(attributes)); }

void pitstopSettingsType::readProfileAttrs(const KeptAttributes& attributes) {
  readProfileAttrs(KeptAttributeReader(attributes));
}

void pitstopSettingsType::writeXML(CSave& out) const {
  writeProfileAttrs(out);
  // The insert rules write into a plain text and not into a CSave, so both are collected here and
  // appended together after the profile attributes.
  QString rules;
  reportInsert.writeXML(rules);
  errorInsert.writeXML(rules);
  out.append(rules);
  out.addAttribute(u"pitstopreport", reportText);
  out.addAttribute(u"pitstopwarning", warningText);
  out.addAttribute(u"pitstoperror", errorText);
  // Same order as switchAttributes, as in readXML.
  const bool switches[] = {reportSuccess, reportWarning, reportError, outputWarning, outputError};
  for (qsizetype i = 0; i < switchAttributes.size(); ++i) out.addBoolAttribute(switchAttributes[i], switches[i]);
}

QStringList pitstopSettingsType::actionListNames() const {
  return actionLists.split(QLatin1Char('?'), Qt::SkipEmptyParts);
}

// Profile "Group/Name.ppp" with Action Lists "X/One.eal?Two.eal" gives "Name (One , Two)".
QString pitstopSettingsType::describe() const {
  QString text = pitstopFileTitle(profile);
  const QStringList names = actionListNames();
  if (names.isEmpty()) return text;
  QStringList titles;
  for (const QString& name : names) titles.append(pitstopFileTitle(name));
  return text + QStringLiteral(" (") + titles.join(QStringLiteral(" , ")) + QLatin1Char(')');
}

void pitstopSettingsType::check(CErrorCheck& check, FlowNode* node, const QString& prefix,
                                const PitstopResources& resources) const {
  // An empty profile is not absolute and is in no list, so it is reported as well. Relative names
  // must match in case, although the files were gathered by extension in any case.
  if (isAbsolutePitstopPath(profile)) {
    if (!check.probes().isFile(profile)) check.warning(node, true, "%sPDF profile %s could not be found", prefix, profile);
  } else if (!resources.profileNames.contains(profile, Qt::CaseSensitive)) {
    check.warning(node, true, "%sPitstop PDF profile %s could not be found", prefix, profile);
  }
  for (const QString& name : actionListNames()) {
    const bool found = isAbsolutePitstopPath(name) ? check.probes().isFile(name)
                                                   : resources.actionListNames.contains(name, Qt::CaseSensitive);
    if (!found) check.warning(node, true, "%sAction List %s could not be found", prefix, name);
  }
}

bool isAbsolutePitstopPath(const QString& path) { return path.startsWith(QLatin1Char('/')); }

QString pitstopFileTitle(const QString& path) {
  // lastIndexOf gives -1 where a separator is absent, so a bare name is kept from index 0.
  const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
  const QString name = path.mid(slash + 1);
  // Searched in the name and not in the path, so a dot in a folder name does not count. Only the
  // last extension goes: "a/c.d.ppp" gives "c.d".
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? name : name.left(dot);
}
