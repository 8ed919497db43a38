// The labels the mail pages show for the mail field kinds of a rule and
// for the choices of several attachments, in value order.
#pragma once

#include <QStringList>

namespace dialogs::mailpages {

QStringList mailFieldLabels();
QStringList multipleOptionLabels();

}  // namespace dialogs::mailpages
