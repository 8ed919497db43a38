// The argument set of one Ghostscript instance: device, resolution,
// anti-aliasing, the standard switches, an attached display target, an
// output file and extra arguments, built into the argument vector that
// gsapi_init_with_args takes. Every value stays one argument of its own.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace platform::ghostscript {

class GSCallback;

// The device name of a device number (0 display, 1 png16m ... 41 bitcmyk);
// "unknown" outside the table.
const char* gsDeviceName(int device);

class GSSettings {
 public:
  enum Switch : unsigned { noPause = 1, batch = 2, safer = 4 };
  static constexpr int displayDevice = 0;

  int device = 1;  // png16m
  double resolution = 72;  // dots per inch; fractions are kept
  int textAlphaBits = 4;
  int graphicsAlphaBits = 4;
  int jpegQuality = 75;
  unsigned displayFormat = 0;
  unsigned switches = noPause | batch | safer;

  // An empty text adds nothing.
  void add(const QString& argument);
  // Attaching a display makes the device "display" with its format.
  void attachDisplay(GSCallback* display);
  bool hasDisplay() const { return display_ != nullptr; }
  void setOutputFile(const QString& path) { outputFile_ = path; }
  int count() const;
  // The vector of count() entries (the first is the program-name entry);
  // valid until the next build or the set's end.
  char** build();

 private:
  GSCallback* display_ = nullptr;
  QString outputFile_;
  QStringList extra_;
  std::vector<QByteArray> texts_;
  std::vector<char*> vector_;
};

}  // namespace platform::ghostscript
