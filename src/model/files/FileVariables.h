// The text expansion of File::expandVariables with an explicit "now" (tests
// and callers that stamp several texts with one time).
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

class File;

// Week number of `day`: weeks run Sunday to Saturday and belong to the year
// of their Thursday; week 1 holds the year's first Thursday.
int weekNumber(const QDate& day);

QString expandFileVariables(const File& file, const QString& text, bool formatDate, bool escape,
                            const QDateTime& now);
