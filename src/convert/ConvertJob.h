// What the body of a convert type works with: the file and its action, the
// worker's temporary folder and time limits, the engine slots and the
// worker's stop event. A body runs on the conversion worker's thread and
// fails with a CWException (throwFail: the file fails; throwW: it is retried).
#pragma once

#include "convert/image/ImageDecoders.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>

class File;
struct RunState;
class FileLogs;
class OutputJournal;
class ConvertEngines;
class ImageReadAhead;

namespace platform {
class Event;
class IniProfile;
}
namespace actions {
class AConvert;
}

struct ConvertLimits {
  // An external program that runs longer is ended and the file retried.
  std::uint32_t programMs = 3'600'000;
  // A script that runs longer is interrupted and the file retried.
  std::uint32_t scriptMs = 600'000;
  // The largest picture an image conversion decodes, in pixels.
  std::int64_t maxImagePixels = image::defaultMaxImagePixels;
  // The process's memory budget for pictures, shared with the other
  // workers that decode them; null: none (only the pixel limit holds).
  std::shared_ptr<image::PixelBudget> pixelBudget;
};

// What a worker's bodies count for their trace lines: each conversion worker
// has its own, so two engines in one process keep their own counts.
struct ConvertTotals {
  int zipRuns = 0;
  struct Split {
    std::uint64_t milliseconds = 0;
    std::uint64_t files = 0;
  };
  std::array<Split, 4> splits{};  // by split type
};

struct ConvertJob {
  File& file;
  actions::AConvert& action;
  // The conversion temporary folder, emptied before every conversion.
  const QString& tempFolder;
  // The output path of the type's own extension in the action's destination
  // folder (the type's output naming rule); only types that write there use it.
  QString outputPath;
  const ConvertLimits& limits;
  ConvertEngines& engines;
  // Set when the worker must stop: a body that waits watches it too.
  platform::Event& stopEvent;
  // The run flags of the engine: a body stops when processing stops.
  const RunState& runState;
  ConvertTotals& totals;
  // finished.log and failed.log, for the other files a body finishes with
  // this one (a zipped folder's files); null in tests without logs.
  FileLogs* fileLogs = nullptr;
  // ImageMagick's convert program; empty when the machine has none.
  QString imageMagickProgram{};
  // The journal of jobs that deliver several files (model/files/OutputJournal.h);
  // null in tests without one.
  OutputJournal* outputJournal = nullptr;
  // The stand-ins' registry (registry.ini); null in tests without one.
  platform::IniProfile* registry = nullptr;
  // The worker has not converted a file of this action before (the Render
  // type sets Acrobat's display preferences then).
  bool firstConversion = false;
  // Set by a body whose file's line in finished.log names what it wrote
  // rather than the action's destination (the zip type: the archive);
  // empty: the action's own list text.
  QString listText{};
  // The worker's reading ahead of its next queued picture; null: none.
  ImageReadAhead* readAhead = nullptr;
};
