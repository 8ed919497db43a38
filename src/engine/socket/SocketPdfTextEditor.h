// The "edit" request's editor: the PDF text layer applies the request's
// `replacement` elements and writes the changed copy.
#pragma once

#include "engine/socket/SocketLinkServices.h"

class SocketPdfTextEditor : public SocketPdfEditor {
 public:
  QString changeText(const QString& source, const QString& target, const QByteArray& element) override;
};
