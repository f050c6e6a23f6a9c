#include "printer_error_words.h"

#include "preview/interpreter/printer.h"

namespace ziva_cli {

namespace {

using namespace ziva::preview;

struct ErrorWords {
    int number;
    const char *meaning;
};

// The errors the emulated printer names.
constexpr ErrorWords kMeanings[] = {
    {kErrUnknownRequest, "unknown request"},
    {kErrUnknownDelete, "unknown delete command"},
    {kErrUnknownCommand, "unknown command"},
    {kErrNotInFormat, "command not allowed inside a format"},
    {kErrNoActiveFormat, "no active format"},
    {kErrTextRotation, "text rotation not 0 to 3"},
    {kErrTooManyBarcodes, "more than 20 barcode fields in one format"},
    {kErrFormatMissing, "format missing"},
    {kErrFontCreate, "font file could not be created"},
    {kErrTextSwitch, "text field switch not 0 or 1"},
    {kErrTextFontFlag, "text field font flag not 0 or 1"},
    {kErrElementMissing, "element missing"},
    {kErrFileCreate, "file could not be created"},
    {kErrFormatWrite, "format could not be written"},
    {kErrFormatCreate, "format could not be created"},
};

}  // namespace

QList<int> errorNumbersInReply(const QByteArray &reply)
{
    QList<int> numbers;
    for (const QByteArray &raw : reply.split('\n')) {
        QByteArray line = raw.trimmed();
        if (line.startsWith('\x1b'))
            line.remove(0, 1);
        if (line.size() < 2 || line[0] != 'Z')
            continue;
        bool ok = false;
        const int n = line.mid(1).toInt(&ok);
        if (ok && n > 0)
            numbers.append(n);
    }
    return numbers;
}

QList<int> newErrors(const QList<int> &before, const QList<int> &after)
{
    for (qsizetype shift = 0; shift <= before.size(); ++shift) {
        const QList<int> tail = before.mid(shift);
        if (tail.size() <= after.size() && after.mid(0, tail.size()) == tail)
            return after.mid(tail.size());
    }
    return after;
}

QString errorMeaning(int number)
{
    for (const ErrorWords &row : kMeanings)
        if (row.number == number)
            return QLatin1String(row.meaning);
    return {};
}

QString describeError(int number)
{
    const QString meaning = errorMeaning(number);
    return meaning.isEmpty() ? QString::number(number)
                             : QStringLiteral("%1 (%2)").arg(number).arg(meaning);
}

}  // namespace ziva_cli
