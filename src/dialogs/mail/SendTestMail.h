// The Test of an action's Email page: a short mail with the page's mail
// settings to its recipients, the file not attached. Blocks until the mail
// went or failed; every failure is shown through the prompts.
#pragma once

struct emailSendStruct;
struct MailEnvironment;

namespace dialogs {

class Prompts;

// True when the mail went out.
bool sendTestMail(const emailSendStruct& record, const MailEnvironment& environment, Prompts& prompts);

}  // namespace dialogs
