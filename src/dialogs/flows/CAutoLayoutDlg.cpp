/*
 * Moves the layout options between the root settings and a small form. onInit shows the stored
 * numbers and algorithm, and onOK writes them back directly, so the settings object must outlive
 * the dialog.
 */
#include "dialogs/flows/CAutoLayoutDlg.h"

#include "model/settings/RootSettings.h"

namespace dialogs {

CAutoLayoutDlg::CAutoLayoutDlg(RootSettings& settings)
    : CToolTipDlg(dialogIdAutoLayout, true, QStringLiteral("Autolayout options"),
                  {{0, ControlKind::group, QStringLiteral("Algorithm")},
                   {gridRadio, ControlKind::radio, QStringLiteral("Grid")},
                   {gridRadio + 1, ControlKind::radio, QStringLiteral("Layer")},
                   {gridRadio + 2, ControlKind::radio, QStringLiteral("Spring")},
                   {gridRadio + 3, ControlKind::radio, QStringLiteral("Tree")},
                   {0, ControlKind::group, {}},
                   {iterationsEdit, ControlKind::edit, QStringLiteral("Iterations"), Place::row, Width::number},
                   {distance1Edit, ControlKind::edit, QStringLiteral("Distance 1"), Place::row, Width::number},
                   {distance2Edit, ControlKind::edit, QStringLiteral("Distance 2"), Place::row, Width::number}}),
      settings_(settings) {}

void CAutoLayoutDlg::onInit() {
  setText(iterationsEdit, QString::number(settings_.flowiterations));
  setText(distance1Edit, QString::number(settings_.flowdistance1));
  setText(distance2Edit, QString::number(settings_.flowdistance2));
  // The radio ids run on from gridRadio, so algorithm 2 checks 1373, "Spring". A stored number of
  // 4 or more checks none instead of reaching an unrelated control id.
  if (settings_.flowalgorithm < unsigned(algorithms)) setChecked(gridRadio + int(settings_.flowalgorithm), true);
}

// Spaces around a number are dropped, so " 12 " stores 12. No range is enforced: negative numbers
// are stored as typed.
void CAutoLayoutDlg::onOK() {
  settings_.flowiterations = text(iterationsEdit).trimmed().toInt();
  settings_.flowdistance1 = text(distance1Edit).trimmed().toInt();
  settings_.flowdistance2 = text(distance2Edit).trimmed().toInt();
  // With no radio checked the loop ends without a match and the stored algorithm stays as it was,
  // including a number outside the four.
  for (int algorithm = 0; algorithm < algorithms; ++algorithm) {
    if (checked(gridRadio + algorithm)) {
      settings_.flowalgorithm = unsigned(algorithm);
      break;
    }
  }
}

}  // namespace dialogs
