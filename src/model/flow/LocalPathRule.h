// Why a local folder path may not be used (empty when it may): folders are
// absolute, hold no control characters and never lead out with "..".
#pragma once

#include <QString>

QString localPathProblem(const QString& path);
