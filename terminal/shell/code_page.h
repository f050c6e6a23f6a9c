// Language texts are 8-bit in the code page of their language; they become
// Unicode only when a widget shows them.
#pragma once

#include <QString>

#include <cstdint>
#include <string>

namespace vastrel {

// The code page of a Windows character set number (238 Central European
// gives Windows-1250, 204 Cyrillic Windows-1251, ...); -1, 0 and unknown
// numbers give Windows-1252.
const char *CodePageOfCharset(int charset);

QString FromCodePage(const std::string &text, int charset = -1);
std::string ToCodePage(const QString &text, int charset = -1);

// In the language's own code page.
QString Tr(int textNumber);

}  // namespace vastrel
