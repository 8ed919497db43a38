// The settings of the convert types that have their own, one record per type
// (or family). An AConvert holds the record of its own convert type alone
// (ConvertTypeSettings), reads it from its <action> element and writes it.
// The defaults are those of a new action; an attribute absent from a stored
// action reads as 0 or false unless the record says otherwise.
#pragma once

#include "model/files/ConvertType.h"
#include "model/settings/PitstopSettings.h"
#include "model/xml/KeptXml.h"

#include <QString>

#include <variant>

class CSave;

namespace actions {

class ElementAttributes;

// Create PDF.
struct CreatePdfSettings {
  bool useClippingPath = false;
  bool useBackground = false;
  bool writeMetadata = false;

  void read(ElementAttributes& a);
  void write(CSave& out) const;
};

// The engines of the Render type, by the number stored as `rendertype`.
enum class RenderType : int { acrobat = 0, console = 1, library = 2, acrobatWindow = 3, separations = 4 };

// Render: the engine and what the pages become.
struct RenderSettings {
  RenderType type = RenderType::acrobat;
  int to = 0;

  void read(ElementAttributes& a);
  void write(CSave& out) const;
};

// The splitters of the Split PDF type, by the number stored as `splittype`.
enum class SplitType : int { pdfLibrary = 0, acrobat = 1, toolkit35 = 2, toolkit4 = 3 };

// Split PDF.
struct SplitPdfSettings {
  SplitType type = SplitType::toolkit35;

  void read(ElementAttributes& a);
  void write(CSave& out) const;
};

// Compare image: the comparison, what is copied, and the image compare's
// threshold, area, percentage, mark-up mode and opacity.
struct CompareImageSettings {
  int type = 0;
  int copyType = 0;
  int threshold = 10;
  int area = 10;
  int percent = 10;
  int markupMode = 3;
  int opacity = 50;

  void read(ElementAttributes& a);
  void write(CSave& out) const;
};

// Create XML.
struct CreateXmlSettings {
  int type = 0;
  bool enableStyling = false;

  void read(ElementAttributes& a);
  void write(CSave& out) const;
};

// Insert preview in EPSF.
struct EpsPreviewSettings {
  bool alwaysRender = false;

  void read(ElementAttributes& a);
  void write(CSave& out) const;
};

// Acrobat save as.
struct AcrobatSaveAsSettings {
  int type = 0;
  int maxSize = 5000;
  bool convertAltSpace = false;

  void read(ElementAttributes& a);
  void write(CSave& out) const;
};

// Merge PDFs.
struct MergePdfsSettings {
  int type = 0;
  bool useWholeFileName = false;

  void read(ElementAttributes& a);
  void write(CSave& out) const;
};

// ZIP files or folders (the delay is stored for every type: AConvert::zipDelay).
struct ZipSettings {
  bool folders = true;
  bool bypass = false;

  void read(ElementAttributes& a);
  void write(CSave& out) const;
};

// Insert watermark in PDF.
struct WatermarkSettings {
  bool onTop = false;
  bool stretch = false;
  int position = 4;

  void read(ElementAttributes& a);
  void write(CSave& out) const;
};

// How InDesign pages are named from the item code: shared by the InDesign
// conversion and the InDesign import.
struct InDesignPageNames {
  int itemCode = 0;
  int pageNumLength = 4;
  bool multiLanguage = false;
  KeptAttributes languageIdPosition;  // the "indlngid" text position, as read

  void read(ElementAttributes& a);
  void write(CSave& out) const;
};

// Create PDF from InDesign document.
struct InDesignPdfSettings {
  InDesignPageNames pageNames;
  QString pdfProfile;
  bool errorOutput = false;

  void read(ElementAttributes& a);
  void write(CSave& out) const;
};

// Render SWF (flash movie).
struct SwfRenderSettings {
  int to = 0;  // what the frames become, stored as Render's `renderto`
  int zoom = 100;
  int framePct = 90;
  int singleFrameDelay = 3000;

  void read(ElementAttributes& a);
  void write(CSave& out) const;
};

// Execute Script.
struct ScriptSettings {
  int type = 0;
  QString text;

  void read(ElementAttributes& a);
  void write(CSave& out) const;
};

// Execute Photoshop Action.
struct PhotoshopActionSettings {
  static constexpr int jpegSaveFormat = 1246774599;  // the four-character code "JPEG"

  bool usePsAction = false;
  int saveFormat = jpegSaveFormat;

  void read(ElementAttributes& a);
  void write(CSave& out) const;
};

// The settings of one convert type: its record, or nothing (std::monostate)
// for the types without settings of their own (Acrobat Distiller, External
// program, CMYK equivalence, Compare earlier version, Encrypt PDF) and for
// numbers outside the list.
using ConvertTypeSettings =
    std::variant<std::monostate, CreatePdfSettings, RenderSettings, SplitPdfSettings, CompareImageSettings,
                 CreateXmlSettings, EpsPreviewSettings, AcrobatSaveAsSettings, MergePdfsSettings, ZipSettings,
                 WatermarkSettings, InDesignPdfSettings, SwfRenderSettings, ScriptSettings, PhotoshopActionSettings,
                 pitstopSettingsType>;

// The settings a new action of `type` starts with.
ConvertTypeSettings newConvertSettings(ConvertType type);
// The settings of `type` as the element holds them. The attributes of the
// other types' records are taken as well and dropped: only their own type
// writes them, so they are not handed on as unknown attributes.
ConvertTypeSettings readConvertSettings(ConvertType type, ElementAttributes& a);
// Appends the record's attributes (nothing for a type without settings).
void writeConvertSettings(const ConvertTypeSettings& settings, CSave& out);

}  // namespace actions
