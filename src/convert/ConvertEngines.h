// The conversion worker's engine slots: at most one object of each kind of
// outside component, made the first time a body needs it, kept for the next
// files and released all at once (on stop, on every failure but an Acrobat
// one, at the end of the program). The components themselves (the stand-ins
// of src/standins, the PDF layer) plug in through `ConvertEngine`
// and a factory per slot (ConvertEngines.cpp, docs/convert.md).
//
// Used on the conversion worker's thread only (and by the program's end after
// the workers stopped): no lock.
#pragma once

#include <QString>

#include <array>
#include <stdexcept>
#include <functional>
#include <memory>

class File;

namespace actions {
class AConvert;
}

// One component held in a slot.
class ConvertEngine {
 public:
  virtual ~ConvertEngine() = default;
  // Drops what belongs to one conversion (open documents, imported pages);
  // the component itself stays.
  virtual void releaseConversion() {}
};

// A component failed inside a call (our counterpart of an automation
// error): the worker logs it, gives the file "A dll has crashed" and retries
// it, or runs the Acrobat crash handling when `acrobat` is set.
class ComponentCrash : public std::runtime_error {
 public:
  ComponentCrash(const QString& message, bool acrobat)
      : std::runtime_error(message.toStdString()), acrobat_(acrobat) {}
  bool acrobat() const { return acrobat_; }

 private:
  bool acrobat_;
};

enum class EngineSlot {
  pdfToolkit35,
  pdfToolkit4,
  imageCompare,
  pdfLibrary,
  xmlDocument,
  acrobatDocument,
  acrobatApplication,
  acrobatView,
  distiller,
  ghostscript,
  count,
};

class ConvertEngines {
 public:
  using Factory = std::function<std::unique_ptr<ConvertEngine>()>;

  ConvertEngines();
  ~ConvertEngines();
  ConvertEngines(const ConvertEngines&) = delete;
  ConvertEngines& operator=(const ConvertEngines&) = delete;

  // The component of a slot (a stand-in, a library binding); an empty
  // factory, or one that returns null, stands for a component that cannot
  // be created.
  void setFactory(EngineSlot slot, Factory factory);

  // `initEngines`: fills, in the fixed order, every slot the action's type
  // needs that is empty. Throws (throwFail) the slot's creation-failure text.
  void initEngines(const actions::AConvert& action);
  // The slot's object, made now when empty; throwFail `failureText` when it
  // cannot be made.
  ConvertEngine& get(EngineSlot slot, const char* failureText);
  ConvertEngine* held(EngineSlot slot) const { return slots_[index(slot)].get(); }
  // Empties one slot (the Acrobat crash handling).
  void drop(EngineSlot slot);
  // `releaseEngines`: ends every component's conversion; with `full`,
  // empties every slot. A second full release does nothing.
  void releaseEngines(bool full);

  // The Acrobat crash handling: empties the Acrobat slots and counts the
  // crash on the file. True on the file's first crash (it is retried), false
  // on a later one (it fails).
  bool handleAcrobatCrash(const QString& message, const char* place, File& file);

 private:
  static std::size_t index(EngineSlot slot) { return std::size_t(slot); }

  std::array<std::unique_ptr<ConvertEngine>, std::size_t(EngineSlot::count)> slots_;
  std::array<Factory, std::size_t(EngineSlot::count)> factories_;
};
