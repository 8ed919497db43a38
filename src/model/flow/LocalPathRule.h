// Why a local folder path may not be used (empty when it may): folders are
// absolute, hold no control characters and never lead out with "..".
#pragma once

#include <QString>
#include <QStringList>

QString localPathProblem(const QString& path);

// Why a file named by outside input may not be used as a file of the
// program's (empty when it may): besides the rule above, it lies inside one
// of `folders`, and the part of it that exists reaches no other place
// through a link.
QString pathInsideProblem(const QString& path, const QStringList& folders);
