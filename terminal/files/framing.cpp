/*
 * Turns typed control tokens into characters, joins a command's framing parts around its body, and
 * takes the printer number from a network entry.
 */
#include "files/framing.h"

namespace vastrel::files {

namespace {
struct Token {
    const char *text;
    char code;
};
// Replaced in this order.
constexpr Token kTokens[] = {{"<CR>", 13},  {"<Cr>", 13},  {"<LF>", 10}, {"<Lf>", 10},
                             {"<ESC>", 27}, {"<Esc>", 27}, {"<Ff>", 12}, {"<FF>", 12}};
}  // namespace

QString TranslateTokens(const QString &text)
{
    // Text without '<' cannot hold a token and is returned unchanged.
    if (!text.contains(QLatin1Char('<')))
        return text;
    QString out = text;
    // Matching is case-sensitive, so only the listed spellings change: "A<CR><LF>" becomes
    // "A\r\n", while "<cr>" stays.
    for (const Token &t : kTokens)
        out.replace(QLatin1String(t.text), QString(QChar(t.code)), Qt::CaseSensitive);
    return out;
}

QString ComposeCommand(const QString &body, const QString &start, const QString &networkNumber,
                       const QString &middle, const QString &end, const QString &extra)
{
    QString out = TranslateTokens(start);
    // The network number is not translated and goes in only behind a non-empty start code.
    if (!start.isEmpty())
        out += networkNumber;
    out += TranslateTokens(middle);
    out += TranslateTokens(body);
    out += TranslateTokens(end);
    out += TranslateTokens(extra);
    return out;
}

QString NetworkNumberText(bool checkNetwork, const QString &entry)
{
    if (!checkNetwork)
        return {};
    const int dash = entry.indexOf(QLatin1Char('-'));
    if (dash < 0)
        return {};
    const QString number = entry.left(dash);
    if (number.isEmpty())
        return {};
    return number.size() >= 2 ? number : QStringLiteral("0") + number;
}

}  // namespace vastrel::files
