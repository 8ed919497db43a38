/*
 * Pairs the files of two folders, shows them side by side and changes the state of the ticked
 * ones. pairFolders fills pairs_; show takes one page of it through the filter into rows_, which
 * are indexes into pairs_, and gives each row a left and a right tick in checks_. Whenever pairs_
 * is replaced, show must follow, or rows_ would point into the old pairs. Ticks go both ways:
 * takeChecks reads them from the cells, showSelected writes them back.
 */
#include "dialogs/folderlist/CFolderCompare.h"

#include "app/Logs.h"
#include "dialogs/folderlist/CSelectFolderDlg.h"
#include "dialogs/presenters/Prompts.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/scan/FoundFile.h"

#include <QDateTime>

namespace dialogs {

namespace {

// 0x00BBGGRR of the cells: RGB(0, 191, 255) left, RGB(0, 100, 255) right,
// RGB(0, 255, 0) the later time, RGB(255, 0, 0) the earlier one and a difference.
constexpr int leftColour = 0xFFBF00;
constexpr int rightColour = 0xFF6400;
constexpr int laterColour = 0x00FF00;
constexpr int differenceColour = 0x0000FF;
// A table row has twelve cells, the left side in 0 to 5 and the right in 6 to 11. A column of the
// right side is sideColumns plus its number, so the right time is 6 + 2 = 8.
constexpr int sideColumns = 6;
constexpr int nameColumn = 1, timeColumn = 2, crcColumn = 3, sizeColumn = 4;

QString timeText(std::int64_t seconds) {
  const QDateTime t = QDateTime::fromSecsSinceEpoch(seconds);
  // Local time with the month before the day: 5 March 2024, 14:07:09 gives 2024 03/05 14:07:09 and
  // a blank.
  return QString::asprintf("%4d %02d/%02d %02d:%02d:%02d ", t.date().year(), t.date().month(), t.date().day(),
                           t.time().hour(), t.time().minute(), t.time().second());
}

// The file name carries its check box ("1" or "0" before it).
QStringList sideCells(const std::optional<ComparedFile>& file, const QStringList& sub, bool checked) {
  // A missing file still fills six cells, so the right side keeps its columns. Its empty name cell
  // carries no 1 and reads as not ticked.
  if (!file) return {QString(), QString(), QString(), QString(), QString(), QString()};
  return {sub.join(QLatin1Char('/')), (checked ? QStringLiteral("1") : QStringLiteral("0")) + file->name, timeText(file->time),
          QString::number(file->crc), QString::number(file->size), CFolderCompare::stateName(file->state)};
}

// Each side's colour, the later and earlier time and the differing size and CRC marked.
std::vector<int> pairBackgrounds(const FilePair& pair) {
  // Cells left at -1 get no colour, as on the side where the file is missing.
  std::vector<int> colours(2 * sideColumns, -1);
  for (int column = 0; column < sideColumns; ++column) {
    if (pair.left) colours[std::size_t(column)] = leftColour;
    if (pair.right) colours[std::size_t(sideColumns + column)] = rightColour;
  }
  // The marks below compare two files, so a row with one side is finished here.
  if (!pair.left || !pair.right) return colours;
  if (pair.left->time != pair.right->time) {
    // With the left time 200 and the right 100, cell 2 turns green and cell 8 red. Equal times
    // keep the side's colour.
    const bool leftLater = pair.left->time > pair.right->time;
    colours[timeColumn] = leftLater ? laterColour : differenceColour;
    colours[sideColumns + timeColumn] = leftLater ? differenceColour : laterColour;
  }
  if (pair.left->size != pair.right->size) colours[sizeColumn] = colours[sideColumns + sizeColumn] = differenceColour;
  if (pair.left->crc != pair.right->crc) colours[crcColumn] = colours[sideColumns + crcColumn] = differenceColour;
  return colours;
}

// Whole millions of bytes, rounded down: 1999999 gives 1 and 999999 gives 0.
QString megabytes(std::uint64_t bytes) { return QString::number(bytes / 1000000); }

}  // namespace

// The radio buttons of a group have consecutive ids from its first one, which radioIn depends on.
// The left folder is kept by reference and stays the same for the whole dialog; the right one can
// be changed.
CFolderCompare::CFolderCompare(FlowModel& model, Prompts& prompts, FolderNode& left, RunDialog runDialog)
    : CToolTipDlg(
          dialogIdCompare, true, QStringLiteral("Compare Folders"),
          {{0, ControlKind::group, QStringLiteral("Compare with")},
           {rightChoice, ControlKind::label, QStringLiteral("(Click browse to select a folder)"), Place::row, Width::path},
           {browseButton, ControlKind::button, QStringLiteral("Browse"), Place::beside},
           {leftPath, ControlKind::label, QStringLiteral("Left folder"), Place::row, Width::path},
           {rightPath, ControlKind::label, QStringLiteral("Right folder"), Place::row, Width::path},
           {0, ControlKind::group, QStringLiteral("Totals"), Place::beside},
           {leftCount, ControlKind::value, QStringLiteral("Left files")},
           {leftSize, ControlKind::value, QStringLiteral("Left MB"), Place::beside},
           {rightCount, ControlKind::value, QStringLiteral("Right files")},
           {rightSize, ControlKind::value, QStringLiteral("Right MB"), Place::beside},
           {0, ControlKind::group, QStringLiteral("Selected"), Place::beside},
           {checkedCount, ControlKind::value, QStringLiteral("Files")},
           {checkedSize, ControlKind::value, QStringLiteral("MB"), Place::beside},
           {0, ControlKind::group, QStringLiteral("Show")},
           {showAllRadio, ControlKind::radio, QStringLiteral("All")},
           {showAllRadio + 1, ControlKind::radio, QStringLiteral("Differences"), Place::beside},
           {showAllRadio + 2, ControlKind::radio, QStringLiteral("Missing"), Place::beside},
           {showAllRadio + 3, ControlKind::radio, QStringLiteral("Missing and Differences"), Place::beside},
           {stateCombo, ControlKind::combo, QStringLiteral("Only type")},
           {0, ControlKind::group, QStringLiteral("Limit selection"), Place::beside},
           {limitAllRadio, ControlKind::radio, QStringLiteral("All")},
           {limitAllRadio + 1, ControlKind::radio, QStringLiteral("Left"), Place::beside},
           {limitAllRadio + 2, ControlKind::radio, QStringLiteral("Right"), Place::beside},
           {0, ControlKind::group, QStringLiteral("Select")},
           {selectAll, ControlKind::button, QStringLiteral("All")},
           {selectNewer, ControlKind::button, QStringLiteral("Newer")},
           {selectOlder, ControlKind::button, QStringLiteral("Older")},
           {selectInverse, ControlKind::button, QStringLiteral("Inverse")},
           {selectClear, ControlKind::button, QStringLiteral("Clear")},
           {0, ControlKind::group, QStringLiteral("Change status for selected"), Place::beside},
           {setRead, ControlKind::button, QStringLiteral("Read")},
           {setDelete, ControlKind::button, QStringLiteral("Delete")},
           {setCopied, ControlKind::button, QStringLiteral("Copied")},
           {0, ControlKind::group, QStringLiteral("Page"), Place::beside},
           {nextPage, ControlKind::button, QStringLiteral("Next")},
           {previousPage, ControlKind::button, QStringLiteral("Previous")},
           {0, ControlKind::group, {}},
           {pairTable, ControlKind::cellTable,
            QStringLiteral("Subfolder\tFilename\tTime\tCRC32\tSize\tStatus\tSubfolder\tFilename\tTime\tCRC32\tSize\tStatus")}}),
      model_(model), prompts_(prompts), left_(left), runDialog_(std::move(runDialog)) {}

// The position in the list is the state's number, so the order must not change. A number outside 0
// to 7 is shown as digits.
QString CFolderCompare::stateName(int state) {
  static const QStringList names{QStringLiteral("Read"),    QStringLiteral("Wait"),   QStringLiteral("Copied"),
                                 QStringLiteral("Written"), QStringLiteral("Writing"), QStringLiteral("Delete"),
                                 QStringLiteral("Force download"), QStringLiteral("Downloading")};
  return state >= 0 && state < names.size() ? names[state] : QString::number(state);
}

void CFolderCompare::onInit() {
  setChecked(limitAllRadio, true);
  setChecked(showAllRadio + showMissingAndDifferences, true);
  setText(leftPath, left_.path());
  // The file names carry the check boxes.
  ControlState& table = control(pairTable);
  table.cellKinds.assign(2 * sideColumns, ControlState::CellKind::text);
  table.cellKinds[nameColumn] = table.cellKinds[sideColumns + nameColumn] = ControlState::CellKind::checkText;
  ControlState& combo = control(stateCombo);
  // updateRules takes the combo's position as the state to filter by, so entry n must be state n.
  // States 0 to 6 are offered, followed by All.
  for (int state = 0; state < 7; ++state) combo.items << stateName(state);
  combo.items << QStringLiteral("All");
  combo.current = anyScanState;
  FolderNode* only = nullptr;
  int candidates = 0;
  // Looks for other source folders with the normal mirror setting. When there is exactly one, it
  // is compared at once; with none or several the right side waits for Browse.
  for (const auto& folder : model_.folders()) {
    if (folder.get() == &left_ || folder->settings.mirror != mirrorNormal || !folder->isSourceFolder()) continue;
    only = folder.get();
    ++candidates;
  }
  if (candidates == 1) setRight(only);
}

// Gives the offset of the checked button from the group's first id. With none checked it is 0,
// which is All in both groups that use it.
int CFolderCompare::radioIn(int first, int count) const {
  for (int i = 0; i < count; ++i) {
    if (checked(first + i)) return i;
  }
  return 0;
}

void CFolderCompare::updateRules() {
  takeChecks();
  const int show = radioIn(showAllRadio, 4);
  // A combo without a selection filters nothing by state.
  const int filter = control(stateCombo).current < 0 ? anyScanState : control(stateCombo).current;
  // show clears the ticks, so it must not run unless a filter really changed; otherwise a mere
  // click on a check box would lose them.
  if (show == show_ && filter == stateFilter_) return;
  show_ = show;
  stateFilter_ = filter;
  // The local variable show hides the method, hence the explicit this.
  this->show();
}

void CFolderCompare::setRight(FolderNode* folder) {
  right_ = folder;
  setText(rightChoice, folder->path());
  setText(rightPath, folder->path());
  // The pairs are made anew before show, which picks its rows from them.
  pairs_ = pairFolders(&left_, right_);
  show();
}

// The pointers lead into pairs_ and hold only until setRight or changeStatus replaces it.
std::vector<const FilePair*> CFolderCompare::rowPairs() const {
  std::vector<const FilePair*> shown;
  for (std::size_t index : rows_) shown.push_back(&pairs_[index]);
  return shown;
}

void CFolderCompare::show() {
  const ComparePage view = comparePage(pairs_, show_, stateFilter_, page_);
  rows_ = view.shown;
  // Every rebuild starts without ticks, since a row number may now mean another pair.
  checks_.assign(rows_.size(), {false, false});
  debugLog("showing %i files in CFolderCompare total files that should be shown %i", int(rows_.size()), view.passing);
  setText(leftCount, QString::number(view.leftFiles));
  setText(leftSize, megabytes(view.leftBytes));
  setText(rightCount, QString::number(view.rightFiles));
  setText(rightSize, megabytes(view.rightBytes));
  ControlState& table = control(pairTable);
  table.items.clear();
  table.cellBackgrounds.clear();
  // The row selected before may be gone or hold another pair.
  table.current = -1;
  for (std::size_t row = 0; row < rows_.size(); ++row) {
    const FilePair& pair = pairs_[rows_[row]];
    table.items << (sideCells(pair.left, pair.leftSub, false) + sideCells(pair.right, pair.rightSub, false)).join(u'\t');
    table.cellBackgrounds.push_back(pairBackgrounds(pair));
  }
  showSelected();
  requestPush();
}

// Counts the ticked files and writes every row's text again with its ticks. A file size is read
// without a test, so a tick may stand only on a side that has a file. Once written, the cells
// agree with checks_, and takeChecks finds no change.
void CFolderCompare::showSelected() {
  int count = 0;
  std::uint64_t bytes = 0;
  ControlState& table = control(pairTable);
  for (std::size_t row = 0; row < rows_.size(); ++row) {
    const FilePair& pair = pairs_[rows_[row]];
    const auto [left, right] = checks_[row];
    if (left) {
      ++count;
      bytes += pair.left->size;
    }
    if (right) {
      ++count;
      bytes += pair.right->size;
    }
    table.items[qsizetype(row)] = (sideCells(pair.left, pair.leftSub, left) + sideCells(pair.right, pair.rightSub, right)).join(u'\t');
  }
  setText(checkedCount, QString::number(count));
  setText(checkedSize, megabytes(bytes));
  requestPush();
}

// Applies one of the Select buttons to the rows shown on this page, not to the pairs on others.
// Newer and Older add ticks and leave those already set; Inverse and Clear also take ticks away.
void CFolderCompare::select(int id) {
  const int limit = radioIn(limitAllRadio, 3);
  for (std::size_t row = 0; row < rows_.size(); ++row) {
    const FilePair& pair = pairs_[rows_[row]];
    const auto apply = [&](const std::optional<ComparedFile>& file, const std::optional<ComparedFile>& other, bool& on) {
      if (!file) return;
      switch (id) {
        case selectAll:
          on = true;
          break;
        case selectNewer:
          // Only the later of two files is ticked: with times 200 left and 100 right that is the
          // left one. Equal times, or a file without a partner, change nothing.
          if (other && file->time > other->time) on = true;
          break;
        case selectOlder:
          if (other && file->time < other->time) on = true;
          break;
        case selectInverse:
          on = !on;
          break;
        default:
          on = false;
      }
    };
    // The limit is 0 for both sides, 1 for left and 2 for right, so each side is skipped just when
    // the other alone is wanted.
    if (limit != 2) apply(pair.left, pair.right, checks_[row].first);
    if (limit != 1) apply(pair.right, pair.left, checks_[row].second);
  }
  showSelected();
}

// Brings the boxes clicked in the table into checks_ and renews the totals if one differs. It has
// to run before anything that uses checks_ or rewrites the cells.
void CFolderCompare::takeChecks() {
  const QStringList& items = control(pairTable).items;
  bool changed = false;
  for (std::size_t row = 0; row < rows_.size() && qsizetype(row) < items.size(); ++row) {
    const QStringList cells = items[qsizetype(row)].split(u'\t');
    // The leading 1 of cells 1 and 7 is the tick; value gives an empty text for a cell that is not
    // there, which reads as not ticked.
    const std::pair<bool, bool> boxes{cells.value(nameColumn).startsWith(u'1'), cells.value(sideColumns + nameColumn).startsWith(u'1')};
    if (boxes == checks_[row]) continue;
    checks_[row] = boxes;
    changed = true;
  }
  if (changed) showSelected();
}

void CFolderCompare::changeStatus(int state) {
  int count = 0;
  // Counts files, not rows: a row ticked on both sides adds 2.
  for (const auto& [left, right] : checks_) count += int(left) + int(right);
  if (!prompts_.askYesNo(QStringLiteral("Change status to %1 (no undo after this) on %2 files?").arg(stateName(state)).arg(count))) {
    return;
  }
  for (std::size_t row = 0; row < rows_.size(); ++row) {
    const FilePair& pair = pairs_[rows_[row]];
    // Each side is changed in its own folder, the file being named by subfolder and name.
    if (checks_[row].first) setComparedState(left_, pair.leftSub, pair.left->name, state);
    if (checks_[row].second && right_) setComparedState(*right_, pair.rightSub, pair.right->name, state);
  }
  // Read again: the rows show the states as the databases now hold them.
  pairs_ = pairFolders(&left_, right_);
  show();
}

void CFolderCompare::browse() {
  if (!runDialog_) return;
  // Delete and Move folders stay greyed: the compared folders must not go or move meanwhile.
  CSelectFolderDlg choose(model_, prompts_, right_, CSelectFolderDlg::mirrorOrPlainTargets, true, {});
  // A cancelled choice leaves the right folder and its pairs as they are.
  if (runDialog_(choose) == IDOK && choose.currentFolder()) setRight(choose.currentFolder());
}

void CFolderCompare::onCommand(int id) {
  // Boxes clicked since the last pass are taken first, so the command acts on what the operator
  // sees.
  takeChecks();
  switch (id) {
    case browseButton:
      browse();
      break;
    case selectAll:
    case selectNewer:
    case selectOlder:
    case selectInverse:
    case selectClear:
      select(id);
      break;
    case setRead:
      changeStatus(scanOfferedAgain);
      break;
    case setDelete:
      changeStatus(scanToDelete);
      break;
    case setCopied:
      changeStatus(scanHandled);
      break;
    case nextPage:
      ++page_;
      show();
      break;
    case previousPage:
      // Pages count from 1. On the first page Previous only draws it again, which clears the ticks
      // like any page change.
      if (page_ > 1) --page_;
      show();
      break;
    default:
      break;
  }
}

}  // namespace dialogs
