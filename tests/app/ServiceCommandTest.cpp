#include "app/ServiceCommand.h"

#include <gtest/gtest.h>

// A failed installation says why; the sudo hint is only for callers that are
// not root already (as root it hid the real failure).
TEST(ServiceCommand, AFailedInstallationSaysWhy) {
  const QString unit = QStringLiteral("/etc/systemd/system/Vandrel.service");
  const QString reason = QStringLiteral("\"systemctl enable Vandrel.service\" failed with exit code 1");
  EXPECT_EQ(serviceInstallFailureText(unit, QStringLiteral("root"), reason, true),
            QStringLiteral("Could not install the service /etc/systemd/system/Vandrel.service for user root: "
                           "\"systemctl enable Vandrel.service\" failed with exit code 1"));
  EXPECT_EQ(serviceInstallFailureText(unit, QStringLiteral("anna"), reason, false),
            QStringLiteral("Could not install the service /etc/systemd/system/Vandrel.service for user anna: "
                           "\"systemctl enable Vandrel.service\" failed with exit code 1 (run it with sudo)"));
}
