// What the folder alert page does with an alert record beside the engine:
// the recipients as shown (SMS numbers with their "+"), the SMS number
// rules, and the raising of a test alert through given services.
#pragma once

#include "model/flow/FolderAlert.h"

// The recipients as the alert page shows them: every number of an SMS
// record with its "+" (no numbers: a single "+"); others as stored.
QString alertRecipientsText(const folderAlertStruct& record);
// Stores the recipients the operator typed. An SMS record's numbers are
// checked first (blanks dropped; a CWException names the first fault and
// nothing is stored) and kept as digits only, separated by ";".
void checkSmsNumbers(folderAlertStruct& record, const QString& recipients);
// `folderAlertStruct::raise` through the given services: the alert page's
// Test raises a record of no folder.
void raiseAlertWith(folderAlertStruct& record, FolderAlertServices& services, FolderNode* folder,
                    const QString& leadingText = {});
