// An automation error of InDesign: its code (an HRESULT), description and
// source, as the application raised it or as the connection saw it (a call
// over its time limit, an application that went away).
#pragma once

#include <QString>

#include <cstdint>
#include <stdexcept>

namespace indesign {

namespace hresult {
constexpr std::uint32_t serverFault = 0x80010105u;   // RPC_E_SERVERFAULT: the application failed in the call
constexpr std::uint32_t timeout = 0x8001011Fu;       // RPC_E_TIMEOUT: no answer within the call's time limit
constexpr std::uint32_t callFailed = 0x800706BEu;    // RPC_S_CALL_FAILED: the application went away
constexpr std::uint32_t unavailable = 0x800706BAu;   // RPC_S_SERVER_UNAVAILABLE: no application to call
constexpr std::uint32_t typeMismatch = 0x80020005u;  // DISP_E_TYPEMISMATCH: a reply of the wrong kind
}  // namespace hresult

// The system's text for a code (the original's message table): known
// codes by name, others as "Unknown error 0x%08x".
QString hresultText(std::uint32_t code);

class InDesignError : public std::runtime_error {
 public:
  InDesignError(std::uint32_t code, QString description, QString source);
  std::uint32_t code() const { return code_; }
  const QString& description() const { return description_; }
  const QString& source() const { return source_; }
  // The call did not reach an answer: the application must be ended and
  // started again before the next call.
  bool connectionLost() const {
    return code_ == hresult::timeout || code_ == hresult::callFailed || code_ == hresult::unavailable;
  }

 private:
  std::uint32_t code_;
  QString description_;
  QString source_;
};

}  // namespace indesign
