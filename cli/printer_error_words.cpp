/*
 * Adapts the shell's printer-error helpers to Qt types. Reply bytes are passed as a string_view,
 * number lists are copied between QList and std::vector, and meanings are converted from the code
 * page.
 */
#include "printer_error_words.h"

#include "shell/code_page.h"
#include "shell/printer_errors.h"

namespace ziva_cli {

QList<int> errorNumbersInReply(const QByteArray &reply) {
  QList<int> numbers;
  for (const int n : vastrel::ErrorNumbersInReply(std::string_view(reply.constData(), reply.size())))
    if (n > 0) numbers.append(n);
  return numbers;
}

QList<int> newErrors(const QList<int> &before, const QList<int> &after) {
  const std::vector<int> fresh =
      vastrel::NewErrors({before.begin(), before.end()}, {after.begin(), after.end()});
  return QList<int>(fresh.begin(), fresh.end());
}

QString errorMeaning(int number) {
  // The table's texts are Windows-1252, as the language files are.
  return vastrel::FromCodePage(vastrel::PrinterErrorMeaning(number, vastrel::PrinterErrorLanguage::English));
}

QString describeError(int number) {
  const QString meaning = errorMeaning(number);
  // 1034 with a known meaning gives "1034 (meaning)"; an empty meaning gives "1034".
  return meaning.isEmpty() ? QString::number(number) : QStringLiteral("%1 (%2)").arg(number).arg(meaning);
}

}  // namespace ziva_cli
