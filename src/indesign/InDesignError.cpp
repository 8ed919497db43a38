/*
 * Turns automation error codes into readable text and builds the exception that carries a code
 * with its description and source.
 */
#include "indesign/InDesignError.h"

#include "platform/Format.h"

namespace indesign {

QString hresultText(std::uint32_t code) {
  switch (code) {
    case hresult::serverFault:
      return QStringLiteral("The server threw an exception.");
    case hresult::timeout:
      return QStringLiteral("This operation returned because the timeout period expired.");
    case hresult::callFailed:
      return QStringLiteral("The remote procedure call failed.");
    case hresult::unavailable:
      return QStringLiteral("The RPC server is unavailable.");
    case hresult::typeMismatch:
      return QStringLiteral("Type mismatch.");
    case 0x80004005u:
      return QStringLiteral("Unspecified error");
    default:
      // A code without a case keeps its digits, zero-padded to eight: 0x1f gives "Unknown error
      // 0x0000001f".
      return platform::formatText("Unknown error 0x%08x", code);
  }
}

// The base class is initialised first, so the what() text is formatted from description and source
// before they are moved into the members.
InDesignError::InDesignError(std::uint32_t code, QString description, QString source)
    : std::runtime_error(platform::formatText("%x %s %s", code, description, source).toStdString()),
      code_(code),
      description_(std::move(description)),
      source_(std::move(source)) {}

}  // namespace indesign
