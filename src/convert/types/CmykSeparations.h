// The spot-colour definitions of one PDF file (/Separation with the CMYK
// values of its tint transform, /DeviceN with its tint-transform object) and
// the in-place rewrite of changed definitions: every byte outside them keeps
// its offset, so the file's cross-reference tables stay valid.
//
// One object per file, used by one thread. Failures are CWException
// (throwFail for files that cannot be read as asked, throwW for files that
// cannot be opened or written).
#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QFile;

namespace pdf {
class CPdfReader;
}

namespace convert {

struct sepEntry {
  enum Kind { separation = 0, deviceN = 1 };

  virtual ~sepEntry() = default;
  virtual bool equals(const sepEntry& other) const = 0;
  // Takes the other's values; its text must not be longer than `length`.
  virtual void copyFrom(const sepEntry& other) = 0;

  Kind kind = separation;
  QByteArray name;         // the separation's name, or the DeviceN's colourant list
  std::int64_t offset = 0;  // of the replaceable text in the file
  std::int64_t length = 0;  // of the replaceable text in the file
  int lineEndLength = 1;    // 2 when the object's lines end in CR LF
  QByteArray replacement;   // `length` bytes once changed
  bool changed = false;

 protected:
  void replaceWith(const QByteArray& text);
};

struct separationEntry : sepEntry {
  bool equals(const sepEntry& other) const override;
  void copyFrom(const sepEntry& other) override;
  QByteArray c1Text;  // between the brackets of "/C1 [...]"
  std::array<double, 4> c1{};
};

struct deviceNEntry : sepEntry {
  bool equals(const sepEntry& other) const override;
  void copyFrom(const sepEntry& other) override;
  QByteArray content;  // the object after its "obj" line up to the line end after "endobj"
  int objectNumber = 0;
};

class CSeparations {
 public:
  CSeparations();
  ~CSeparations();

  // Reads the file's cross-reference chain and every definition in it.
  void load(const QString& path);
  // Writes the source with its changed entries replaced into `target`
  // (aside, renamed over it when complete).
  void save(const QString& target) const;

  // Sorted by offset, ascending.
  std::vector<std::unique_ptr<sepEntry>>& entries() { return entries_; }
  bool anyChanged() const;

 private:
  void parseSeparation(const char* text, std::int64_t fileOffset, std::int64_t available);
  void parseDeviceN(const char* text, std::int64_t available, QFile& file);

  QString path_;
  std::unique_ptr<pdf::CPdfReader> reader_;
  std::vector<std::unique_ptr<sepEntry>> entries_;
};

}  // namespace convert
