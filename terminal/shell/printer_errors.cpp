/*
 * Holds the error table and looks numbers up in it, reads the error numbers out of a
 * current-errors reply, works out what a new reading of the printer's error list added to the one
 * before, and words a list of numbers. FindPrinterError depends on the table rows being in
 * ascending order and not overlapping, since it searches them by binary search. ErrorsAddedBetween
 * works on the numbers ErrorNumbersInReply gives, and DescribeErrors words any of them.
 */
#include "shell/printer_errors.h"

#include <algorithm>
#include <iterator>

namespace vastrel {
namespace {

// The emulated printer's error numbers with their meanings: variables,
// barcodes, the command set and the elements. Rows in number order.
constexpr PrinterError kErrors[] = {
    {0, 0, "no error", "aucune erreur", "kein Fehler"},
    {1026, 1026, "unknown name: neither a system variable nor a machine parameter",
     "nom inconnu : ni variable syst\xe8me ni param\xe8tre machine",
     "unbekannter Name: weder Systemvariable noch Maschinenparameter"},
    {1028, 1028, "unknown format parameter", "param\xe8tre de format inconnu", "unbekannter Formatparameter"},
    {1029, 1029, "text too long for the variable, or a list without line feed",
     "texte trop long pour la variable, ou liste sans saut de ligne",
     "Text zu lang f\xfcr die Variable, oder Liste ohne Zeilenvorschub"},
    {1030, 1030, "unknown request", "requ\xeate inconnue", "unbekannte Abfrage"},
    {1031, 1031, "unknown delete command", "commande d'effacement inconnue", "unbekannter L\xf6schbefehl"},
    {1034, 1034, "unknown command, or a command allowed only inside a format",
     "commande inconnue, ou permise seulement dans un format",
     "unbekannter Befehl, oder Befehl nur innerhalb eines Formats erlaubt"},
    {1035, 1035, "command not allowed inside a format", "commande interdite dans un format",
     "Befehl innerhalb eines Formats nicht erlaubt"},
    {1041, 1041, "update command while no format is active", "mise \xe0 jour sans format actif",
     "Aktualisierung ohne aktives Format"},
    {1045, 1045, "text field rotation is not 0 to 3", "rotation du champ texte hors de 0 \xe0 3",
     "Drehung des Textfelds nicht 0 bis 3"},
    {1047, 1047, "more than 20 barcode fields in one format", "plus de 20 codes-barres dans un format",
     "mehr als 20 Barcodefelder in einem Format"},
    {1048, 1048, "barcode type has no symbology", "type de code-barres sans symbologie",
     "Barcodetyp ohne Symbologie"},
    {1054, 1054, "data invalid for the barcode symbology",
     "donn\xe9"
     "es invalides pour la symbologie",
     "Daten f\xfcr die Symbologie ung\xfcltig"},
    {1063, 1063, "font file could not be created",
     "fichier de police impossible \xe0 cr\xe9"
     "er",
     "Schriftdatei konnte nicht angelegt werden"},
    {1064, 1064, "text field switch digit is not 0 or 1",
     "chiffre de commutation du champ texte diff\xe9rent de 0 ou 1",
     "Schalterziffer des Textfelds nicht 0 oder 1"},
    {1065, 1065, "text field font flag is not 0 or 1",
     "indicateur de police du champ texte diff\xe9rent de 0 ou 1",
     "Schriftkennung des Textfelds nicht 0 oder 1"},
    {1066, 1066, "fixed text longer than 59 characters", "texte fixe de plus de 59 caract\xe8res",
     "fester Text l\xe4nger als 59 Zeichen"},
    {1071, 1071, "text field names an element that does not exist",
     "le champ texte d\xe9signe un \xe9l\xe9ment inexistant", "Textfeld nennt ein nicht vorhandenes Element"},
    {1072, 1072, "using-limit value outside its range", "valeur limite hors de sa plage",
     "Grenzwert au\xdf"
     "erhalb seines Bereichs"},
    {1073, 1074, "counter value wider than its field", "valeur du compteur plus large que son champ",
     "Z\xe4hlerwert breiter als sein Feld"},
    {1075, 1078, "barcode text font could not be read", "police du texte du code-barres illisible",
     "Schrift des Barcodetexts nicht lesbar"},
    {1079, 1079, "time value out of range", "heure hors limites",
     "Uhrzeit au\xdf"
     "erhalb des Bereichs"},
    {1080, 1080, "invalid date", "date invalide", "ung\xfcltiges Datum"},
    {1084, 1084, "value outside the variable's range", "valeur hors de la plage de la variable",
     "Wert au\xdf"
     "erhalb des Bereichs der Variablen"},
    {1128, 1128, "barcode wider than 2560 dots", "code-barres plus large que 2560 points",
     "Barcode breiter als 2560 Punkte"},
    {1133, 1133, "downloaded file could not be created",
     "fichier t\xe9l\xe9"
     "charg\xe9 impossible \xe0 cr\xe9"
     "er",
     "heruntergeladene Datei konnte nicht angelegt werden"},
    {1140, 1140, "date element with both a day offset and a month offset",
     "\xe9l\xe9ment date avec d\xe9"
     "calage en jours et en mois",
     "Datumselement mit Tages- und Monatsversatz"},
    {1146, 1146, "unknown element kind", "type d'\xe9l\xe9ment inconnu", "unbekannte Elementart"},
    {1990, 1999, "Data Matrix encoding failed",
     "\xe9"
     "chec du codage Data Matrix",
     "Data-Matrix-Kodierung fehlgeschlagen"},
    {3137, 3137, "format file could not be written; the format was deleted",
     "fichier de format non \xe9"
     "crit ; format effac\xe9",
     "Formatdatei nicht geschrieben; Format gel\xf6scht"},
    {4095, 4095, "unknown variable record", "enregistrement de variable inconnu",
     "unbekannter Variablensatz"},
    {4099, 4099, "temporary file TMP1 could not be created while storing a value",
     "fichier temporaire TMP1 impossible \xe0 cr\xe9"
     "er",
     "tempor\xe4re Datei TMP1 konnte nicht angelegt werden"},
    {4101, 4101, "format file could not be created",
     "fichier de format impossible \xe0 cr\xe9"
     "er",
     "Formatdatei konnte nicht angelegt werden"},
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The span views the static table, so it stays valid for the whole run.
std::span<const PrinterError> PrinterErrors() { return kErrors; }

const PrinterError *FindPrinterError(int number) {
  const auto *end = std::end(kErrors);
  // Finds the first row whose last is not below the number; a hit also needs first <= number, so
  // 1076 falls in 1075..1078, while 1027 lands on the 1028 row and gives nullptr.
  const auto *row = std::lower_bound(std::begin(kErrors), end, number,
                                     [](const PrinterError &e, int n) { return e.last < n; });
  return row != end && row->first <= number ? row : nullptr;
}

std::string PrinterErrorMeaning(int number, PrinterErrorLanguage language) {
  const PrinterError *row = FindPrinterError(number);
  if (!row) return {};
  // English picks no pointer and so always ends on row->english; a null French or German text
  // falls back to English the same way.
  const char *text = language == PrinterErrorLanguage::French   ? row->french
                     : language == PrinterErrorLanguage::German ? row->german
                                                                : nullptr;
  return text ? text : row->english;
}

// Exact, case-sensitive comparisons: "deutsch" or any other section gives English.
PrinterErrorLanguage PrinterErrorLanguageOf(std::string_view section) {
  if (section == "Deutsch") return PrinterErrorLanguage::German;
  if (section ==
      "Fran\xe7"
      "ais")
    return PrinterErrorLanguage::French;
  return PrinterErrorLanguage::English;
}

std::vector<int> ErrorNumbersInReply(std::string_view reply) {
  std::vector<int> numbers;
  std::size_t at = 0;
  while (at < reply.size()) {
    // Either CR or LF ends a line, so CRLF leaves an empty line between them, which the checks
    // below skip.
    std::size_t end = reply.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = reply.size();
    std::string_view line = reply.substr(at, end - at);
    // One leading ESC is dropped, so ESC followed by "Z1034" counts like "Z1034".
    if (!line.empty() && line.front() == '\x1b') line.remove_prefix(1);
    // The printer's numbers have at most five digits; more is not a number of it.
    if (line.size() >= 2 && line.size() <= 6 && line.front() == 'Z' &&
        std::all_of(line.begin() + 1, line.end(), isDigit)) {
      // Five digits at most keep the sum far below the int limit; leading zeros vanish, so "Z00"
      // gives 0.
      int n = 0;
      for (char c : line.substr(1)) n = n * 10 + (c - '0');
      numbers.push_back(n);
    }
    // Steps over one separator byte; when end is the reply's size this leaves the loop.
    at = end + 1;
  }
  return numbers;
}

ErrorListChange ErrorsAddedBetween(std::vector<int> before, std::vector<int> after) {
  // Both lists are copies, so removing the zeros leaves the caller's lists as they were.
  std::erase(before, 0);
  std::erase(after, 0);
  ErrorListChange change;
  // Only a full list read the same twice is in doubt: a periodic list shifted by its period also
  // reads the same.
  if (before.size() >= kErrorListCapacity && after == before) {
    // Unchanged, or shifted by a whole period of a list that repeats itself.
    for (std::size_t period = 1; period < before.size() && change.known; ++period)
      change.known = !std::equal(before.begin() + period, before.end(), before.begin());
    return change;
  }
  // The smallest shift is tried first, keeping the longest tail of before and so the fewest added
  // errors: before 1,2,3 and after 2,3,4 match at shift 1 and add only 4. The last shift keeps
  // nothing and matches any after, which is then new as a whole.
  for (std::size_t shift = 0; shift <= before.size(); ++shift) {
    const std::size_t kept = before.size() - shift;
    if (kept <= after.size() && std::equal(before.begin() + shift, before.end(), after.begin())) {
      change.added.assign(after.begin() + kept, after.end());
      // Set only when nothing of before was kept and after is full, so the sixteen read may be the
      // newest of more.
      change.atLeast = kept == 0 && after.size() >= kErrorListCapacity;
      return change;
    }
  }
  change.added = after;
  return change;
}

std::string DescribeErrors(const std::vector<int> &numbers, PrinterErrorLanguage language) {
  std::string text;
  // An unknown number is written with "?", so 7 gives "7 ?"; an empty list gives an empty text.
  for (int n : numbers) {
    if (!text.empty()) text += "; ";
    text += std::to_string(n);
    const std::string meaning = PrinterErrorMeaning(n, language);
    text += ' ';
    text += meaning.empty() ? std::string("?") : meaning;
  }
  return text;
}

}  // namespace vastrel
