// An export of an open InDesign document that never leaves half a file
// under its name: InDesign writes ".<name>.part" beside the target, the
// result is checked, then renamed to the target (replacing an older one).
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

class CInDesignDoc;

// Exports in `format` (idcode::formatPdf or formatJpeg) with `preset` to
// `target`. The written file must start with `signature`, else
// CWException "InDesign wrote no <kind> for <target>"; an InDesign error
// passes out (the aside file removed, its code in `lastResult`).
void exportAside(CInDesignDoc& document, std::uint32_t format, const QString& preset, const QString& target,
                 const QByteArray& signature, const char* kind);
