/*
 * Describes a template in text, copies it, lists its actions and decides where a new action
 * belongs among them. The info text is built from the definition's extraction rules followed by a
 * fresh look at the fail folder on disk. The action list is derived from the child nodes at each
 * call, so it follows the tree without a copy to keep in step.
 */
#include "model/flow/TemplateNode.h"

#include "model/flow/ActionNodeBase.h"
#include "model/flow/FilenameTemplate.h"

#include "platform/Format.h"

#include <QDir>
#include <QLocale>

namespace {

QString rangeEnd(const FieldEnd& end) {
  // Position -1 means that the field ends at a text, shown in quotes. Other positions are stored
  // from 0 and shown from 1, so 0 appears as 1.
  return end.position == -1 ? platform::formatText("'%s'", end.text) : platform::formatText("%i", end.position + 1);
}

QString direction(bool forward) { return forward ? QString() : QStringLiteral(" (backwards)"); }

QString failFolderText(const QString& failfolder) {
  if (failfolder.isEmpty()) return QStringLiteral("Please select a fail folder");
  // The folder is read on the caller's thread at each call. One that does not exist gives an empty
  // list and so shows 0 files.
  const QFileInfoList files = QDir(failfolder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
  QString text = platform::formatText("Fail folder : %s (contains %u files", failfolder, unsigned(files.size()));
  if (files.isEmpty()) return text + QLatin1Char(')');
  const QFileInfo* newest = &files.front();
  for (const QFileInfo& file : files) {
    // Among files of equal time the first one listed stays the newest.
    if (file.lastModified() > newest->lastModified()) newest = &file;
  }
  const QString when = QLocale::c().toString(newest->lastModified(), QStringLiteral("HH:mm MMM dd. yyyy"));
  return text + platform::formatText(" newest file : %s %s)", newest->fileName(), when);
}

}  // namespace

// Waiting for a status outranks the rest: a waiting action gives way to a new one that does not
// wait. Otherwise an existing copy stays ahead and an existing move gives way. Any other action
// stays ahead of a new move but lets a new copy in before it.
bool actionStaysBefore(const ActionNodeBase& a, const ActionNodeBase& b) {
  if (a.waitsForStatusBeforeMove() && !b.waitsForStatusBeforeMove()) return false;
  if (a.isMoveCopy()) return a.copies();
  if (b.isMoveCopy()) return !b.copies();
  return true;
}

NodeCopy templateType::duplicate(FlowModel&, const DuplicateOptions&) const {
  // The copy constructor is private, which rules out make_unique. The copy shares the definition,
  // which it does not own, and starts with order number 0.
  std::unique_ptr<templateType> copy(new templateType(*this));
  // Taken before the move below, which leaves `copy` empty.
  FlowNode* node = copy.get();
  return {std::move(copy), node};
}

std::vector<ActionNodeBase*> templateType::actions() const {
  std::vector<ActionNodeBase*> result;
  for (FlowNode* child : children()) {
    // Children that are not actions are passed over; the order of the rest is kept.
    if (auto* action = dynamic_cast<ActionNodeBase*>(child)) result.push_back(action);
  }
  return result;
}

QString templateType::getInfoText() const {
  if (!filenameTemplate) return failFolderText(failfolder);
  const FilenameTemplateSettings& s = filenameTemplate->settings;
  const QString item = s.pnall ? QStringLiteral("itemcode is entire filename")
                               : platform::formatText("itemcode %s to %s%s", rangeEnd(s.pnfrom), rangeEnd(s.pnto),
                                                      direction(s.pnforward));
  QString info = s.nopccheck ? platform::formatText("%s %s projectcode not extracted", s.name, item)
                             : platform::formatText("%s %s projectcode %s to %s%s", s.name, item, rangeEnd(s.pcfrom),
                                                    rangeEnd(s.pcto), direction(s.pcforward));
  if (s.pgcheck) {
    info += platform::formatText(" project group %s to %s %s", rangeEnd(s.pgfrom), rangeEnd(s.pgto),
                                 direction(s.pgforward));
  }
  return info + QLatin1Char('\n') + failFolderText(failfolder);
}
