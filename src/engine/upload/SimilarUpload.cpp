#include "engine/upload/SimilarUpload.h"

#include "engine/processing/FilesInWork.h"
#include "engine/upload/UploadEnvironment.h"
#include "model/File.h"
#include "model/FileQueues.h"

void waitForSimilarUpload(File& file, std::uint64_t timeoutMs) {
  file.uploadKind = uploadToQuorvane;
  if (file.waitType == waitNone || file.waitType == waitSimilarUploadTimedOut) {
    file.setState(fileUploadQueue);
    wakeFileQueue(uploadQueue(uploadToQuorvane));
    return;
  }
  file.setState(fileWaiting);
  if (file.waitType != waitTimed) return;
  file.message = QStringLiteral("waiting for similar upload");
  if (timeoutMs == 0) {
    file.setActivationTick(File::noActivation);
  } else {
    file.setTimer(timeoutMs, true, waitTimed);
    noteTimedFile(file.activationTick());
  }
}
