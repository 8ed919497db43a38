// The convert types of a Convert action, by the number Vandrel.XML stores
// (`converttype`). A stored number outside the list is kept as read: it
// matches no case and its action fails with "... is not available yet".
#pragma once

enum class ConvertType : int {
  createPdf = 0,
  distiller = 1,
  externalProgram = 2,
  render = 3,
  splitPdf = 4,
  compareImage = 5,
  createXml = 6,
  epsPreview = 7,
  cmykEquivalence = 8,
  acrobatSaveAs = 9,
  mergePdfs = 10,
  zipFiles = 11,
  watermark = 12,
  indesignPdf = 13,
  earlierVersion = 14,
  renderSwf = 15,
  executeScript = 16,
  photoshopAction = 17,
  pitstopPreflight = 18,
  encryptPdf = 19,
};

inline constexpr int convertTypeCount = 20;

// True for the numbers of the list.
constexpr bool isConvertType(int number) { return number >= 0 && number < convertTypeCount; }
