/*
 * Hands the edit to pdftext::changeText, with the element as a one-entry list and the stored
 * fonts.
 */
#include "engine/socket/SocketPdfTextEditor.h"

#include "engine/pdftext/PdfTextJobs.h"

QString SocketPdfTextEditor::changeText(const QString& source, const QString& target, const QByteArray& element) {
  return pdftext::changeText(fonts_, source, target, {element});
}
