// The table of the twenty convert types: each type's output extension and
// the body the conversion worker runs for it. The types another worker
// serves (InDesign's PDF, Photoshop's action, the PitStop preflight) have
// none here: a file of such a type that reaches the conversion worker fails
// with "... is not available yet".
// Adding a type's body is one line in ConvertTypes.cpp (docs/convert.md).
#pragma once

#include "model/files/ConvertType.h"

#include <QString>

struct ConvertJob;

namespace actions {
class AConvert;
}

using ConvertBody = void (*)(ConvertJob& job);

struct ConvertTypeEntry {
  // Empty: the action's `newextension` (type 2) or the `renderto` extension.
  const char* outputExtension;
  ConvertBody body;  // null: served by another worker
};

// The entry of a type; null for a stored number outside the list.
const ConvertTypeEntry* convertTypeEntry(ConvertType type);
// The output extension of the action's type (`convertOutputExtensions`,
// with `renderOutputExtensions` for the empty entries).
QString convertOutputExtension(const actions::AConvert& action);

// The bodies built so far.
void createPdf(ConvertJob& job);         // type 0
void distillPS(ConvertJob& job);        // type 1
void externalProgram(ConvertJob& job);  // type 2
void renderPdf(ConvertJob& job);        // type 3
void splitToPdf(ConvertJob& job);       // type 4
void compareImage(ConvertJob& job);     // type 5
void createXml(ConvertJob& job);        // type 6
void insertEpsPreview(ConvertJob& job);  // type 7
void correctCMYKEquivalance(ConvertJob& job);  // type 8
void acrobatSaveAs(ConvertJob& job);    // type 9
void mergePdfs(ConvertJob& job);        // type 10
void zipFile(ConvertJob& job);          // type 11
void watermarkPdf(ConvertJob& job);     // type 12
void compareEarlierVersion(ConvertJob& job);  // type 14
void renderSWF(ConvertJob& job);        // type 15
void executeScript(ConvertJob& job);    // type 16
void encryptPdf(ConvertJob& job);       // type 19
