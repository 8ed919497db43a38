#include "indesign/InDesignError.h"

#include "platform/Format.h"

namespace indesign {

InDesignError::InDesignError(std::uint32_t code, QString description, QString source)
    : std::runtime_error(platform::formatText("%x %s %s", code, description, source).toStdString()),
      code_(code),
      description_(std::move(description)),
      source_(std::move(source)) {}

}  // namespace indesign
