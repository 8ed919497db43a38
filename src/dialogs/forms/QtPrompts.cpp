#include "dialogs/forms/QtPrompts.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QUrl>

namespace dialogs {

namespace {
const QString programTitle = QStringLiteral("Vandrel");

std::optional<QString> chosen(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  return path;
}
}  // namespace

bool QtPrompts::askYesNo(const QString& text) {
  return QMessageBox::question(parent_, programTitle, text) == QMessageBox::Yes;
}

std::optional<bool> QtPrompts::askYesNoCancel(const QString& text) {
  const auto answer = QMessageBox::question(parent_, programTitle, text,
                                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  if (answer == QMessageBox::Cancel) return std::nullopt;
  return answer == QMessageBox::Yes;
}

void QtPrompts::message(const QString& text) { QMessageBox::information(parent_, programTitle, text); }

std::optional<QString> QtPrompts::chooseFile(const QString& caption, const QString& filter, bool save) {
  return chosen(save ? QFileDialog::getSaveFileName(parent_, caption, {}, filter)
                     : QFileDialog::getOpenFileName(parent_, caption, {}, filter));
}

QStringList QtPrompts::chooseFiles(const QString& caption, const QString& filter, const QString& start) {
  return QFileDialog::getOpenFileNames(parent_, caption, start, filter);
}

std::optional<QString> QtPrompts::chooseSaveFile(const QString& caption, const QString& filter, const QString& suggested) {
  return chosen(QFileDialog::getSaveFileName(parent_, caption, suggested, filter));
}

std::optional<QString> QtPrompts::chooseFolder(const QString& caption, const QString& start) {
  QFileDialog picker(parent_, caption, start);
  picker.setFileMode(QFileDialog::Directory);
  picker.setOption(QFileDialog::ShowDirsOnly);
  // A typed path gets no list of completions: the list took the first press
  // of Choose to close itself, so a typed path wanted Choose twice (and
  // completions put in while typing would change what was typed).
  if (auto* name = picker.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->setCompleter(nullptr);
  if (picker.exec() != QDialog::Accepted) return std::nullopt;
  return chosen(picker.selectedFiles().value(0));
}

std::optional<QString> QtPrompts::askText(const QString& caption, const QString& label, const QString& initial) {
  bool ok = false;
  const QString text = QInputDialog::getText(parent_, caption, label, QLineEdit::Normal, initial, &ok);
  if (!ok) return std::nullopt;
  return text;
}

// The desktop's opener may be missing (a bare server, a minimal session):
// the operator who asked for the page is told, not left waiting for it.
void QtPrompts::openUrl(const QString& url) {
  if (!QDesktopServices::openUrl(QUrl(url))) message(notOpenedText(url));
}

void QtPrompts::openFolder(const QString& path) {
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) message(notOpenedText(path));
}

QString notOpenedText(const QString& target) {
  return QStringLiteral("Could not open %1: no program to show it was found on this desktop").arg(target);
}

}  // namespace dialogs
