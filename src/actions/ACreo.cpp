/*
 * Turns the creo code in a file's name into a page number and moves or copies the file under a
 * name with that page. The code is cut out by the field rule, added to the item code and checked
 * against the project's page ranges. Metadata is then requested and uploaded, and only after that
 * does doMC() run, so any earlier failure returns false with the file still in place.
 */
#include "actions/ACreo.h"

#include "actions/ActionFactory.h"
#include "actions/quorvane/QuorvanePoster.h"
#include "app/Logs.h"
#include "engine/MoveCopy.h"
#include "model/files/File.h"
#include "model/flow/FilenameTemplate.h"
#include "model/flow/FlowModel.h"
#include "model/flow/QuorvaneRecords.h"

#include <algorithm>

namespace actions {

ACreo::ACreo() : ActionNode(kindInfo(actionCreo), false) {}

bool ACreo::doAction(File& file, ActionEnvironment& /*environment*/) {
  debugLog("processAction %s file: %s%s action nr : %i %x", QStringLiteral("creo"), file.folder, file.name,
           file.actionIndex(), traceAddress(&file));
  const FieldRule rule = fieldRule(pnForward, {pnFrom, pnFromText}, {pnTo, pnToText}, pnNumberForwards);
  int start = 0;
  int end = 0;
  if (!extractField(file.name, rule, start, end)) {
    file.setText(QStringLiteral("Error 80: Could not extract creo code from file"), true);
    return false;
  }
  // `end` is inclusive: 3 to 5 takes three characters. The max() matters because mid() with a
  // negative length would return the whole rest of the name.
  const QString creoText = file.name.mid(start, std::max(end - start + 1, 0));
  const int creo = leadingNumber(creoText);
  if (creo == 0) {
    file.logError(true, "Error 81: Illegal creo code : %s", creoText);
    return false;
  }
  // Creo codes count from 1: item code 12 with code 1 is page 12, with code 3 page 14.
  const int page = leadingNumber(file.itemCode) + creo - 1;
  if (!FlowModel::isPlaceholder(*file.project)) {
    const ProjectType& project = *file.project;
    bool inside = false;
    // `pagefrom` and `pageto` are parallel lists of inclusive ranges. With no ranges `inside`
    // stays false and the file is refused.
    for (std::size_t i = 0; i < project.pagefrom.size() && i < project.pageto.size(); ++i) {
      inside = inside || (page >= project.pagefrom[i] && page <= project.pageto[i]);
    }
    if (!inside) {
      if (project.hasPages()) {
        file.logError(true, "Error 82: The page number '%i' with creo code '%i' is not valid in this project", page, creo);
      } else {
        file.logError(true, "Error 16: The project does not contain any pages and is incompatible with CREO action");
      }
      return false;
    }
  }
  const QuorvanePoster poster(*this);
  poster.requestMetaData(file);
  if (!poster.uploadMetaData(file, 0)) return false;

  // The page, zero-padded to the item code's width, and "_" take the item
  // code's place.
  const int width = std::clamp(int(file.itemCode.size()), 1, 8);
  // Padding never cuts: at width 2, page 7 becomes `07` and page 100 stays `100`.
  const QString pageText = QStringLiteral("%1").arg(page, width, 10, QLatin1Char('0'));
  const int first = std::clamp(file.itemCodeStart, 0, int(file.name.size()));
  QString name = file.name;
  // Both item code positions are inclusive: in `A012k.pdf` with positions 1 to 3, page 14 gives
  // `A014_k.pdf`.
  name.remove(first, std::max(file.itemCodeEnd - file.itemCodeStart + 1, 0));
  name.insert(first, pageText + QLatin1Char('_'));
  return doMC(*this, file, name);
}

}  // namespace actions
