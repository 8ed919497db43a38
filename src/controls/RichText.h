// Texts that may be rich: HTML is shown as HTML, anything else as plain
// text (no RTF, no embedded objects).
#pragma once

class QString;
class QTextEdit;

namespace controls {

void setRichText(QTextEdit& edit, const QString& text);

}  // namespace controls
