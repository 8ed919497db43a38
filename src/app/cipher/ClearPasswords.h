// Passwords of a settings text that older files (or an operator's hand)
// stored in clear: `...password` (Base64 of the ANSI text) and `...passwordw`
// (Base64 of UTF-16LE). The reader takes them and the writer stores only the
// ciphered `...passwordc2`; copies of an older text (VandrelOLD.XML, the
// crash-time copy) are made from its ciphered form so that no clear
// password outlives its ciphering.
#pragma once

#include <QByteArray>

// The settings text with each clear password attribute replaced by its
// ciphered form (the process's cipher), or dropped where the element holds
// the ciphered form already; the rest of the text stays byte for byte.
QByteArray withPasswordsCiphered(const QByteArray& xml);
