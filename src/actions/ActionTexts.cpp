// How actions describe themselves: the information text, the action column
// of the finished list and log, the arrow text and the logged name.
#include "actions/ActionKinds.h"
#include "actions/CheckContext.h"
#include "model/files/File.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/flow/Statistics.h"
#include "platform/Format.h"

#include <QStringList>

#include <algorithm>
#include <functional>

namespace actions {
namespace {

// List kind handed to targetText for entries of the status prefix list. The destination list
// passes its own entryType instead.
constexpr int statusPrefixListKind = 2;

// Indexed by uploadType 0 and 1. AMoveCopyQuorvane::getInfoText handles 2 separately and checks
// the range before indexing.
const char* const uploadTypeNames[] = {"Page/Item - Public", "Page/Item - Private"};

// The texts name the status codes and project groups of the model that holds
// the action; an action in no tree yet names none.
QString modelStatusName(const FlowNode& action, int index) {
  FlowModel* model = action.flowModel();
  return model ? statusNameAt(*model, index) : QString();
}

QString modelGroupName(const FlowNode& action, int index) {
  FlowModel* model = action.flowModel();
  return model ? projectGroupNameAt(*model, index) : QString();
}

// With no folder the name is empty, so a list text such as "Split To\t" simply ends after the tab.
QString folderName(const FolderNode* folder) { return folder ? folder->name : QString(); }

QString copyOrMove(bool copies) { return copies ? QStringLiteral("Copy to") : QStringLiteral("Move to"); }

// "%s (%s)" per entry (prefix, target) joined by " , ", and the default
// entry's target after `defaultLabel` when the list uses it.
QString entriesText(const std::vector<ActionNode::PrefixEntryFacts>& entries, bool usesDefault,
                    const char* defaultLabel, const std::function<QString(const ActionNode::PrefixEntryFacts&)>& target) {
  // Entries A to Desk and B to News with a default of Misc give "A (Desk) , B (News) default :
  // Misc" for the label " default : %s".
  QStringList listed;
  QString defaultTarget;
  for (const auto& entry : entries) {
    if (entry.isDefault) {
      // The default entry is held back from the list wherever it stands; if several are marked,
      // the last one is shown.
      defaultTarget = target(entry);
    } else {
      listed << platform::formatText("%s (%s)", entry.prefix, target(entry));
    }
  }
  QString text = listed.join(QStringLiteral(" , "));
  // `defaultLabel` is itself a format and needs exactly one %s. If the default is in use but no
  // entry is marked, the label appears with an empty target.
  if (usesDefault) text += platform::formatText(defaultLabel, defaultTarget);
  return text;
}

// Leaves the default entry out, so the number shown matches the entries that entriesText lists in
// front of the label.
std::size_t countEntries(const std::vector<ActionNode::PrefixEntryFacts>& entries) {
  return std::size_t(std::count_if(entries.begin(), entries.end(), [](const auto& e) { return !e.isDefault; }));
}

}  // namespace

// The type number is the position in the table, so new names belong at the end. 5 gives "Round
// Robin"; a negative number or 12 and above gives an empty string.
QString APrefix::distributeTypeName(int type) {
  static const char* const names[] = {"Prefix distribute", "MPress", "Projectcode", "ProjectGroup name", "Text",
                                      "Round Robin", "AdBase", "Recreate Source Structure", "Prefix in subfolder",
                                      "Regular expression match group", "Atex Enterprise", "Timestamp"};
  return type >= 0 && type < int(std::size(names)) ? QString::fromLatin1(names[type]) : QString();
}

// Builds the part shared by the kinds: name, project group, status, rename rules and statistics,
// in that order. The kinds' getInfoText overrides add their own details around it. Both settings
// use the same code: 0 for none, 1 for a fixed choice, 2 for a prefix list; another value adds no
// text.
QString ActionNode::baseInfoText() const {
  QString text = name;
  // Binds the list kind now and leaves the entry open, which gives entriesText the one-argument
  // function it expects. The inner lambda copies listKind, since the outer parameter is gone by
  // the time it runs.
  const auto target = [this](int listKind) {
    return [this, listKind](const PrefixEntryFacts& entry) { return targetText(entry, listKind); };
  };
  if (hasCapability(capSetsProjectGroup)) {
    if (setProjectGroup == 0) {
      text += QStringLiteral(" do not set projectgroup");
    } else if (setProjectGroup == 1) {
      text += platform::formatText(" projectgroup=%s", projectGroupIndex < 0
                                                           ? QStringLiteral("please select a projectgroup")
                                                           : modelGroupName(*this, projectGroupIndex));
    } else if (setProjectGroup == 2) {
      // destinationPrefixes may be null here. In that case no default is shown and the targets are
      // named as project groups.
      const auto entries = destinationEntries();
      text += platform::formatText(" set projectgorup using prefixlist (%u prefixes)\n", unsigned(countEntries(entries)));
      text += entriesText(entries, destinationPrefixes && usesDefaultEntry(*destinationPrefixes), " default : %s",
                          target(destinationPrefixes ? destinationPrefixes->entryType : int(prefixEntryProjectGroup)));
    }
  }
  if (setStatus == 0) {
    text += QStringLiteral(" do not set status code");
  } else if (setStatus == 1) {
    // Tests for below 0, not for -1: an id read from a file but not yet linked has index -2 and
    // also shows the prompt.
    text += platform::formatText(" statuscode=%s", statusIndex < 0 ? QStringLiteral("please select a statuscode")
                                                                  : modelStatusName(*this, statusIndex));
  } else if (setStatus == 2) {
    const auto entries = statusEntries();
    text += platform::formatText(" set statuscode using prefixlist (%u prefixes)\n", unsigned(countEntries(entries)));
    text += entriesText(entries, usesDefaultEntry(statusPrefixes), " default : %s",
                        target(statusPrefixListKind));
  }
  if (hasRenameRules()) {
    text += QStringLiteral(" rename file:\n");
    for (const QString& rule : renameRuleDescriptions()) text += rule + QLatin1Char('\n');
  }
  // Ends with a newline, so whatever a kind appends to this text starts on a line of its own below
  // the statistics.
  text += platform::formatText("\nProcessed by action: %s\n", CStatistics::summaryText(stats));
  return text;
}

QString ActionNode::getInfoText() const { return baseInfoText(); }

QString ActionNode::getLogName(const File& file) const {
  // An empty result means there is no differing name to log. For a.pdf uploaded as b.pdf the
  // result is "b.pdf (renamed)". The comparison is case-sensitive, so A.pdf counts as renamed too.
  if (file.extras().uploadName.isEmpty() || file.extras().uploadName == file.name) return {};
  return platform::formatText("%s (renamed)", file.extras().uploadName);
}

// Fills the `$projectgroup` and `$status` placeholders in the caller's text in place. A setting of
// 0, or a kind without the project group capability, leaves its placeholder standing.
void ActionNode::getGroupText(QString& text) const {
  if (hasCapability(capSetsProjectGroup)) {
    if (setProjectGroup == 1) {
      text.replace(QStringLiteral("$projectgroup"), projectGroupIndex < 0
                                                        ? QStringLiteral("please select a projectgroup")
                                                        : modelGroupName(*this, projectGroupIndex));
    } else if (setProjectGroup == 2) {
      text.replace(QStringLiteral("$projectgroup"), QStringLiteral("Projectgroup is selected from prefix list"));
    }
  }
  if (setStatus == 1) {
    text.replace(QStringLiteral("$status"), statusIndex < 0 ? QStringLiteral("please select a statuscode")
                                                            : modelStatusName(*this, statusIndex));
  } else if (setStatus == 2) {
    text.replace(QStringLiteral("$status"), QStringLiteral("Status is selected from prefix list"));
  }
}

// --- kind 0 ---
QString AMoveCopyQuorvane::getInfoText() const {
  // An uploadType outside 0 to 2 adds no text; the test also keeps the table index in range.
  QString text = uploadType == 2 ? QStringLiteral(" normal upload")
                 : uploadType == 0 || uploadType == 1 ? QString::fromLatin1(uploadTypeNames[uploadType])
                                                      : QString();
  if (waitFile) {
    // The division drops the remainder: a timeout of 1500 shows as 1. The cast matches the %li in
    // the format.
    text += platform::formatText(" wait timeout=%li", long(timeout / 1000));
    if (toFail) text += QStringLiteral("move to fail if timeout");
  }
  // Here the kind's details come before the shared text, so the action's name is not at the start.
  return text + baseInfoText();
}

QString AMoveCopyQuorvane::getListText(const File& file) const {
  const QString sent = file.extras().packageName.isEmpty() ? file.name : file.extras().packageName;
  // Ignores case, unlike getLogName: a package A.PDF for the file a.pdf is listed without the "(as
  // ...)" part.
  if (sent.compare(file.name, Qt::CaseInsensitive) != 0) {
    return platform::formatText("%s\tQuorvane (as %s)", copyOrMove(isCopy), sent);
  }
  return platform::formatText("%s\tQuorvane", copyOrMove(isCopy));
}

// --- kinds 1 and 2 ---
QString AKorvendaPublish::getListText(const File& /*file*/) const { return QStringLiteral("Publish\tKorvenda"); }
QString AXMLQuorvane::getListText(const File& /*file*/) const { return QStringLiteral("XML to\tQuorvane"); }

// --- kind 3 ---
QString AMoveCopyFolder::getInfoText() const {
  QString text = baseInfoText();
  if (waitForStatus && waitStatusIndex >= 0) {
    text += platform::formatText(" waitStatus=%s", modelStatusName(*this, waitStatusIndex));
  }
  return text;
}

QString AMoveCopyFolder::getListText(const File& /*file*/) const {
  // The awaited status goes in front of the tab, with the verb: "Copy to (Ready)\tDesk" for a copy
  // to Desk that waits for Ready.
  const QString waited =
      waitForStatus ? platform::formatText(" (%s)", modelStatusName(*this, waitStatusIndex)) : QString();
  return platform::formatText("%s%s\t%s", copyOrMove(isCopy), waited, folderName(destinationFolder));
}

void AMoveCopyFolder::getGroupText(QString& text) const {
  // Must run before the base version. Once the wait status has replaced `$status`, the base finds
  // no placeholder left, so the awaited status is shown rather than the one the action sets.
  if (waitForStatus) {
    text.replace(QStringLiteral("$status"), waitStatusIndex < 0 ? QStringLiteral("Plese select a wait status")
                                                                : modelStatusName(*this, waitStatusIndex));
  }
  ActionNode::getGroupText(text);
}

// --- kinds 4 to 6 ---
QString ASplit::getInfoText() const {
  QString text = baseInfoText() + platform::formatText(" split page number length=%i", pageNumberLength);
  if (replacePageNumber) text += QStringLiteral(" replace page number in filename");
  return text;
}

QString ASplit::getListText(const File& /*file*/) const {
  return platform::formatText("Split To\t%s", folderName(destinationFolder));
}

QString AAddProject::getListText(const File& /*file*/) const {
  return platform::formatText("New Project To\t%s", folderName(destinationFolder));
}

QString ACreo::getListText(const File& /*file*/) const {
  return platform::formatText("CREO code to\t%s", folderName(destinationFolder));
}

// --- kind 7 ---
QString APrefix::getInfoText() const { return baseInfoText() + platform::formatText(" [%s]", distributeTypeName(distributeType)); }

QString APrefix::getListText(const File& file) const {
  // A path recorded for the file outranks the other two answers, and the discard message outranks
  // the folder. The configured destination is named when neither applies.
  if (!file.extras().alternativeTargetPath.isEmpty()) {
    return platform::formatText("Prefix distribution to\t%s", file.extras().alternativeTargetPath);
  }
  if (noPrefixFail) return QStringLiteral("Prefix distribution to\tNo prefix match file discarded");
  return platform::formatText("Prefix distribution to\t%s", folderName(destinationFolder));
}

// --- kind 8 ---
QString AConvert::getInfoText() const {
  QString text = baseInfoText();
  // The other conversions have nothing to add; what follows describes where the distiller profile
  // comes from, either a prefix list or the single filePath.
  if (conversion() != ConvertType::distiller) return text;
  if (destinationListInUse()) {
    const auto entries = destinationEntries();
    text += platform::formatText(" %lu prefixes : ", static_cast<unsigned long>(countEntries(entries)));
    // destinationPrefixes is dereferenced without a test, so destinationListInUse() may be true
    // only while the list exists. Targets show the entry's own text instead of going through
    // targetText as in baseInfoText.
    text += entriesText(entries, usesDefaultEntry(*destinationPrefixes),
                        " Default prefix : %s", [](const PrefixEntryFacts& entry) { return entry.text; });
  } else {
    text += platform::formatText(" profile : %s", filePath);
  }
  return text;
}

QString AConvert::getListText(const File& file) const {
  const QString type = convertTypeName(convertType);
  // Tested first: for a file flagged this way the text names neither folder nor profile.
  if (file.extras().compareVersionFlag) return platform::formatText("Convert : %s\tSame as earlier version", type);
  if (conversion() == ConvertType::distiller) {
    // The profile is looked up per file, so two files handled by the same action can show
    // different ones.
    return platform::formatText("Convert : %s\t%s (distiller profile %s)", type, folderName(destinationFolder),
                                distillerProfileFor(file));
  }
  return platform::formatText("Convert : %s\t%s", type, folderName(destinationFolder));
}

// Same layout as getListText, with the archive path in the place of the destination folder.
QString AConvert::zipListText(const QString& archivePath) const {
  return platform::formatText("Convert : %s\t%s", convertTypeName(convertType), archivePath);
}

// --- kind 9 ---
QString AImport::getInfoText() const { return baseInfoText() + platform::formatText(" [%s]", importTypeName(importType())); }

QString AImport::getListText(const File& file) const {
  // The import bodies do not record result names yet: the file's own name.
  return platform::formatText("Imported %s\t%s", importTypeName(importType()), file.name);
}

}  // namespace actions
