// Stand-in for the Acrobat page renderer window: renders the first page of a
// PDF at the window's resolution into an uncompressed BMP, with the same
// Ghostscript library the library engine uses (its helper process, run by
// the caller's runner so that the caller's time limit and stop apply).
//
// Fault switches: acrobat.create (the Acrobat objects cannot be made),
// acrobat.render (Acrobat cannot open the file).
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace platform::standin {

class AcrobatRenderWindow {
 public:
  // Runs a program to its end and returns its exit code (throws on a stop
  // or the time limit: the caller's exception passes through).
  using ProgramRunner = std::function<int(const QString& program, const QStringList& arguments)>;

  // A new window renders at 72 dpi.
  explicit AcrobatRenderWindow(ProgramRunner runner, QString helper);

  void setResolution(int dpi) { dpi_ = dpi; }
  // Acrobat's display preferences (overprint preview, anti-aliasing).
  void setDisplaySettings() { displaySettingsApplied_ = true; }
  bool displaySettingsApplied() const { return displaySettingsApplied_; }
  // The error text when the Acrobat objects cannot be made.
  std::optional<QString> initAcrobat();
  // Renders the first page into `bmpPath`; the error text when it cannot.
  std::optional<QString> render(const QString& pdfPath, const QString& bmpPath);

 private:
  ProgramRunner runner_;
  QString helper_;
  int dpi_ = 72;
  bool displaySettingsApplied_ = false;
  bool initialised_ = false;
};

}  // namespace platform::standin
