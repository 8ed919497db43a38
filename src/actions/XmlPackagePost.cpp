/*
 * Posts a file's XML data through the current Quorvane client, then clears what the file held for
 * it. A missing client throws; a normal return is always true.
 */
#include "actions/XmlPackagePost.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "engine/quorvane/ActionPosts.h"
#include "engine/quorvane/QuorvaneClient.h"
#include "model/File.h"

#include <QFile>

namespace actions {

bool postXmlPackage(File& file, int postKind, bool deleteTemporary) {
  const std::shared_ptr<QuorvaneClient> client = actionposts::current();
  if (!client) throwW("No Quorvane server is set: the XML document cannot be posted");
  postRecordType post(file.postData, postKind);
  post.itemCode = file.itemCode;
  post.projectCode = file.projectCode;
  client->postXML(post, false);
  // Reached only once postXML has returned, so an exception from it skips both the clearing and
  // the delete.
  file.postData.clear();
  file.postDataLength = 0;
  if (deleteTemporary && !file.tempName.isEmpty()) {
    if (!QFile::remove(file.tempName)) debugLog("could not delete temporary file %s after the post", file.tempName);
    file.tempName.clear();
  }
  return true;
}

}  // namespace actions
