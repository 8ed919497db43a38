// How a CONNECT to Quorvane ended, for the dialog that waited on it: the
// client itself tells the operator nothing, so the dialog shows `message`
// on its own thread.
#pragma once

#include <QString>

struct QuorvaneConnectReport {
  bool authenticated = false;
  // What the operator is told when Quorvane did not authenticate the
  // account; empty when there was no client to ask.
  QString message;
};
