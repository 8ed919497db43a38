// A filename template definition: the shared rule that recognises file names
// (a ";"-separated list of patterns such as "*.PDF;*.EPS", or a regular
// expression) and says where the project code, item code and project group
// stand in a name. Template nodes under hot folders refer to one definition;
// the filename template list of the model owns them.
#pragma once

#include "model/files/TypedObject.h"

#include <QRegularExpression>
#include <QString>

// A position number read from a settings or flow file, clamped to a
// million either way (as rename rules bound theirs): one beyond that cuts no
// name, as any larger one would, and what a cut adds or subtracts stays
// inside an int.
int clampedCutPosition(qint64 number);

// One position of a cut rule: a number (0-based) or, when the number is -1,
// a marker text.
struct FieldEnd {
  int position = -1;
  QString text;  // up to 10 characters

  bool operator==(const FieldEnd&) const = default;
};

// The settings block: compared and copied as one.
struct FilenameTemplateSettings {
  QString name;
  bool regularexpression = false;
  bool pnall = true;      // the item code is the entire file name
  bool nopccheck = true;  // no project code is extracted
  bool pgcheck = false;   // a project group is extracted
  bool usesubgroup = false;
  int subgroupid = 0;
  unsigned pgtype = 1;
  bool pgforward = true;
  bool pcforward = true;
  bool pnforward = true;
  QString extension = QStringLiteral("*.PDF");
  FieldEnd pgpartfrom, pgpartto, pgfrom, pgto, pcfrom, pcto, pnfrom, pnto;
  bool pgnumberforwards = false;
  bool pcnumberforwards = false;
  bool pnnumberforwards = false;
  bool pgrelativeto = false;
  bool pcrelativeto = false;
  bool pnrelativeto = false;
  bool checkpagenumber = false;
  int iconIndex = 0;
  bool customIcon = false;
  bool canoverlap = true;
  int id = 0;

  bool operator==(const FilenameTemplateSettings&) const = default;
};

// The parts cut out of a file name (see filenameTemplateType::cutFileName).
struct FileNameParts {
  QString projectCode;
  QString projectGroupCode;
  QString itemCode;
  int projectStart = -1, projectEnd = -1;
  int groupStart = -1, groupEnd = -1;
  int itemStart = -1, itemEnd = -1;
  bool itemCodeNumeric = true;  // with pages: every character was a digit
  QString error;                // empty when the name satisfied the rules
};

class filenameTemplateType : public TypedObject {
 public:
  // Definitions are not tree nodes; they carry the template node code.
  filenameTemplateType() : TypedObject(nodeTypeTemplate) {}

  // The anchored expression of a pattern list (without the final "$").
  static QString buildPattern(const QString& extension);
  // Compiles the expression (case-insensitive). False, with the log line
  // "regEx.Parse returned %i s: %s ext: %s", when it does not parse; the
  // template then matches nothing.
  bool compile();
  // True when the name (its part after the last separator) matches in full.
  bool matchFileName(const QString& path) const;

  bool sameSettings(const filenameTemplateType& other) const { return settings == other.settings; }
  // Copies everything but the compiled expression.
  void copyFrom(const filenameTemplateType& other);

  // Cuts project code, project group and item code out of a file name (its
  // part after the last separator). `projectHasPages`: the item code is a
  // page number and is rewritten as its decimal value when it is numeric;
  // `strictPageNumber` refuses a non-numeric one (besides `checkpagenumber`).
  FileNameParts cutFileName(const QString& name, bool projectHasPages = false,
                            bool strictPageNumber = false) const;

  FilenameTemplateSettings settings;

 private:
  QRegularExpression expression_;
  bool compiled_ = false;
};

// One field of a name by a cut rule; false when the field lies outside the name.
struct FieldRule {
  bool forward = true;
  FieldEnd from, to;
  bool includeMarkers = false;
  bool numberForwards = false;
  bool relativeTo = false;
};
// The rule of every field cut: templates, prefix entries, distribution, Creo.
FieldRule fieldRule(bool forward, FieldEnd from, FieldEnd to, bool numberForwards, bool relativeTo = false,
                    bool includeMarkers = false);
bool extractField(const QString& text, const FieldRule& rule, int& start, int& end);
