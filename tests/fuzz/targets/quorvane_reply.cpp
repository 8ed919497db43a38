// A document from Quorvane, parsed and, when it is a project list, applied
// to a configuration of its own.
#include "FuzzSupport.h"

#include "model/flow/FlowModel.h"
#include "model/quorvane/ProjectList.h"
#include "model/quorvane/QuorvaneReply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QuorvaneReply reply = QuorvaneReply::parse(fuzzsupport::bytes(data, size));
  if (reply.parsed && reply.kind == QuorvaneDocumentKind::update) {
    FlowModel model;
    applyProjectList(model, reply);
  }
  return 0;
}
