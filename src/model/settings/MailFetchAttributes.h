// A folder's mail-fetch settings put back into the folder element's
// attributes (they are kept there as read) by the Fetch Mail page.
#pragma once

#include "model/settings/MailSettings.h"

// Puts the record into the attributes as the Fetch Mail group: an attribute
// the folder has keeps its place, the others follow in the group's order,
// and the group's attributes the record no longer has (rules beyond its
// count, switches turned off, the plain password) go.
void writeFetchAttributes(const emailReceiveStruct& record, KeptAttributes& attributes);
// Takes the whole group out: the folder no longer fetches mail.
void removeFetchAttributes(KeptAttributes& attributes);
