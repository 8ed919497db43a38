// Order lists of the Import action (import type "ZI Zavevazo"): each line
// orders one job file that is fetched from the archive (the first search
// folder, in a sub folder named after the order number's last two digits)
// into the action's destination folder.
//
// A line: eight decimal digits (the order number), then ";", then anything.
// Lines end at any byte below 32 but tab; runs of such bytes are one line
// end; bytes after the last line end form no line.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <vector>

class File;
class FolderNode;

namespace actions {

class AImport;

// One line: its bytes inside the delivery's buffer (never copied).
struct orderLineType {
  qsizetype start = 0;
  qsizetype length = 0;
  bool failed = false;
  QString error;
};

std::vector<orderLineType> splitOrderLines(QByteArrayView buffer);

// The line's order number, or empty with `error` set to the line's format error.
QString orderNumberOf(QByteArrayView line, QString& error);

// The archive path of an order inside `archiveFolder` (ends with "/").
QString archivePathOf(const QString& archiveFolder, const QString& orderNumber);

// Fetches every order of the delivery into the action's destination folder
// (moved with delete imported, else copied), logging each line as finished or
// failed. Lines with a format error stay: the order-list file (the temporary
// copy) is rewritten once with those lines and the file fails with their
// errors, so it reaches its fail folder holding only what was not done.
// `logStep` (the services' action-step logger) logs each line; unset: none.
void importOrderList(AImport& action, File& file, QByteArrayView buffer, const FolderNode& archive,
                     FolderNode& destination, const std::function<void(File&)>& logStep);

}  // namespace actions
