// The Test of an action's Email page: a short mail with the page's mail
// settings to its recipients, the file not attached. The send runs under a
// wait window (the windows keep answering, Cancel aborts the connection);
// every failure is shown through the prompts.
#pragma once

#include <QString>

#include <stop_token>

class QWidget;
struct emailSendStruct;
struct MailEnvironment;

namespace dialogs {

class DialogRunner;
class Prompts;

// The send itself, on the caller's thread; a stop request aborts the
// connection. Empty when the mail went out, else why not.
QString sendTestMail(const emailSendStruct& record, const MailEnvironment& environment, const std::stop_token& stop);

// The page's Test: true when the mail went out.
bool runTestMail(const emailSendStruct& record, const MailEnvironment& environment, DialogRunner& runner,
                 Prompts& prompts, QWidget* parent);

}  // namespace dialogs
