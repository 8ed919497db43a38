// An action's mail settings put back into its attributes (kept there as
// read) by the action sheet's Email page.
#pragma once

#include "model/settings/MailSettings.h"

// The attributes become the record's, in the order the action writes them.
// An unchanged password keeps its stored form; the plain password of older
// files and a mail template's name go (the template's text is kept as
// `emailtext`, as a save would store it).
void writeSendAttributes(const emailSendStruct& record, KeptAttributes& attributes);

// Every setting of the two records is the same.
bool sameSendSettings(const emailSendStruct& a, const emailSendStruct& b);
