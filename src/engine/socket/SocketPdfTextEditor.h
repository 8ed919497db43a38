// The "edit" request's editor: the PDF text layer applies the request's
// `replacement` elements and writes the changed copy.
#pragma once

#include "engine/socket/SocketLinkServices.h"
#include "pdf/FontSettings.h"

class SocketPdfTextEditor : public SocketPdfEditor {
 public:
  explicit SocketPdfTextEditor(pdf::FontSettings fonts) : fonts_(std::move(fonts)) {}
  QString changeText(const QString& source, const QString& target, const QByteArray& element) override;

 private:
  const pdf::FontSettings fonts_;
};
