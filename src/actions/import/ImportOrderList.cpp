/*
 * Reads a delivered list of order numbers and fetches the matching files from the archive.
 * splitOrderLines cuts the buffer into ranges, orderNumberOf checks each one, and archivePathOf
 * tells where its file lies. importOrderList drives them and records format errors in the lines,
 * from which it builds the rewritten list and the final failure after the loop. The buffer must
 * outlive the lines, as they hold only offsets into it.
 */
#include "actions/import/ImportOrderList.h"

#include "actions/XmlDocument.h"
#include "actions/import/AImport.h"
#include "actions/import/ImportDelivery.h"
#include "app/PathFailures.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "model/files/File.h"
#include "model/flow/FolderNode.h"
#include "platform/AtomicFile.h"

namespace actions {
namespace {

constexpr qsizetype orderNumberLength = 8;

bool endsLine(char c) { return static_cast<unsigned char>(c) < 32 && c != '\t'; }

}  // namespace

std::vector<orderLineType> splitOrderLines(QByteArrayView buffer) {
  std::vector<orderLineType> lines;
  qsizetype start = 0;
  qsizetype i = 0;
  while (i < buffer.size()) {
    if (!endsLine(buffer[i])) {
      ++i;
      continue;
    }
    // For 12345678;a followed by CR LF this stores start 0 and length 10, and the next line starts
    // at 12. A line end at the very start of the buffer gives an empty line, which then fails the
    // format check.
    lines.push_back({start, i - start, false, {}});
    ++i;
    while (i < buffer.size() && static_cast<unsigned char>(buffer[i]) < 32) ++i;
    start = i;
  }
  return lines;
}

QString orderNumberOf(QByteArrayView line, QString& error) {
  // Finding the first semicolon at index 8 also proves the line has the eight bytes read below.
  if (line.indexOf(';') != orderNumberLength) {
    error = QStringLiteral("Position 9 should contain semicolon");
    return {};
  }
  for (qsizetype i = 0; i < orderNumberLength; ++i) {
    if (line[i] < '0' || line[i] > '9') {
      error = QStringLiteral("First 8 characters in line should be numbers");
      return {};
    }
  }
  return QString::fromLatin1(line.first(orderNumberLength));
}

// Order 12345678 lies in sub folder 78, as 78/12345678.
QString archivePathOf(const QString& archiveFolder, const QString& orderNumber) {
  return archiveFolder + orderNumber.mid(6, 2) + QLatin1Char('/') + orderNumber;
}

void importOrderList(AImport& action, File& file, QByteArrayView buffer, const FolderNode& archive,
                     FolderNode& destination, const std::function<void(File&)>& logStep) {
  std::vector<orderLineType> lines = splitOrderLines(buffer);
  debugLog("%lu orders in %s", static_cast<unsigned long>(lines.size()), file.tempName);
  templateType* const ownTemplate = file.fileTemplate();
  // From the last line to the first: the logs list the orders in reverse.
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    const QByteArrayView bytes = buffer.sliced(line->start, line->length);
    const QString orderNumber = orderNumberOf(bytes, line->error);
    if (orderNumber.isEmpty()) {
      line->failed = true;
      debugLog("throwFW %s", line->error);
      continue;
    }
    file.setText(orderNumber, false);
    try {
      deliverImported(action, archivePathOf(archive.path(), orderNumber), destination.path(), orderNumber,
                      action.deleteImported);
    } catch (const CWException& e) {
      // A failed delivery is recorded on the file and the loop goes on. The line is not marked
      // failed, so it is not written back to the list.
      file.setFailure(e, true);
    }
    if (logStep) logStep(file);
    // Puts back the template held before the loop if this step left the file without one.
    if (!file.fileTemplate()) file.setFileTemplate(ownTemplate);
  }

  QByteArray remaining;
  QString errors;
  for (const orderLineType& line : lines) {
    // Kept in list order, each with a line feed, because splitOrderLines drops a last line that
    // has no end.
    if (line.failed) remaining += buffer.sliced(line.start, line.length).toByteArray() + '\n';
  }
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (line->failed) errors += line->error;
  }
  if (errors.isEmpty()) return;
  // Written once, after the pass: the fail folder gets the lines not done.
  if (!platform::writeDelivery(file.tempName, remaining)) throwAt(file.tempName, "Could not update %s after copiyng file", file.tempName);
  throwFail("%s", errors);
}

}  // namespace actions
