// The printer's error numbers as the tool shows them: read from a current
// errors reply ("ZZ") and given their meaning.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace ziva_cli {

// The numbers of a current-errors reply, in order; "Z00" (no error) is left out.
QList<int> errorNumbersInReply(const QByteArray &reply);

// The errors in `after` that were not in `before`: the list keeps its
// newest entries, so `after` starts with a tail of `before`. A full list of
// one number that gains the same number again looks unchanged.
QList<int> newErrors(const QList<int> &before, const QList<int> &after);

// The meaning of an error number; empty when it is not known.
QString errorMeaning(int number);

// "1034 (unknown command)"; the number alone when its meaning is not known.
QString describeError(int number);

}  // namespace ziva_cli
