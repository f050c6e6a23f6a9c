// client_outputs LIBRARY FOLDER [REFERENCE-FOLDER]
// Loads the library by file name as a client does, makes a fixed set of calls
// (command builders, status classification, texts, graphics conversion,
// Data Matrix symbols, previews) and writes what each gives into FOLDER, one
// file per family. With REFERENCE-FOLDER it then compares every file byte for
// byte with the one of the same name there: the Linux library's outputs are
// the reference for the Windows DLL's.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Ziva_XDQ.h"
#include "abi/client_loader.h"
#include "support/barcode_format.h"

namespace {

// The loaded library's handle, which bind uses for every lookup.
void *g_library = nullptr;
// The folder that receives the outputs, from the command line.
std::string g_folder;
// Names of every file written to the output folder, in order; compare walks this list.
std::vector<std::string> g_written;
// Counts exports that could not be found. It is never reset, so after one miss every later family
// returns at its check and main returns 1.
int g_missingExports = 0;

template <typename Function>
Function *bind(const char *name) {
  // The looked-up address is cast to the prototype's type, so a call passes arguments as the
  // header declares them.
  auto *symbol = reinterpret_cast<Function *>(client_symbol(g_library, name));
  if (!symbol) {
    std::fprintf(stderr, "no export %s\n", name);
    ++g_missingExports;
  }
  // A missing export still returns null; callers must test g_missingExports before any call.
  return symbol;
}
// decltype takes the type from the declaration in Ziva_XDQ.h, and #name turns the same name into
// the export string, so the two cannot disagree.
#define BIND(name) bind<decltype(name)>(#name)

std::string join(const std::string &folder, const std::string &name) { return folder + "/" + name; }

bool readFile(const std::string &path, std::string &bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

void writeFile(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Every output goes through here so that compare checks it later.
void output(const std::string &name, const std::string &bytes) {
  writeFile(join(g_folder, name), bytes);
  g_written.push_back(name);
}

// One record per call: what was asked, the result, the bytes it left.
void record(std::string &log, const std::string &what, long result, const char *bytes, std::size_t length) {
  // Each call is one log line, "what -> result [bytes]", so a difference in result or bytes shows
  // up in a line-by-line comparison.
  log += what + " -> " + std::to_string(result) + " [";
  // append with a length keeps embedded NULs and any other bytes as they are.
  log.append(bytes, length);
  log += "]\n";
}
void record(std::string &log, const std::string &what, long result, const char *text) {
  // The text form stops at the first NUL; callers give "" when no buffer contents should be
  // logged.
  record(log, what, result, text, std::strlen(text));
}

// Pairs of flag and printer number, cast to int16_t and uint16_t below, so the pair {-1, 42}
// passes a negative flag and {1, 100} a number past 99.
const int kAddresses[][2] = {{0, 0}, {1, 1}, {1, 5}, {1, 99}, {1, 100}, {0, 7}, {-1, 42}};

std::string address(const int a[2]) { return std::to_string(a[0]) + "," + std::to_string(a[1]); }

void builders() {
  std::string log;
  // One 70000-byte buffer is reused for every call; a logged answer is read as text up to its NUL.
  std::vector<char> out(70000);
  auto speed = BIND(XDQ_CMD_GetSpeed_ESC_P_SPEED);
  auto homeOffset = BIND(XDQ_CMD_GetHomeOffset_ESC_P_HOMOFF);
  auto peel = BIND(XDQ_CMD_GetPeelHeight_ESC_P_PEEL);
  auto quantity = BIND(XDQ_CMD_GetQuantity_ESC_Q);
  auto lineBox = BIND(XDQ_CMD_GetLineBox_ESC_L);
  auto download = BIND(XDQ_CMD_GetDownloadAFont_ESC_DA);
  auto setDate = BIND(XDQ_CMD_GetSetDate_ESC_SYS_DATE);
  auto setTime = BIND(XDQ_CMD_GetSetTime_ESC_SYS_TIME);
  auto select = BIND(XDQ_CMD_GetSelectActiveFormat_ESC_S);
  auto deleteFont = BIND(XDQ_CMD_GetDeleteAFont_ESC_DA);
  auto iprog = BIND(XDQ_CMD_GetIprog_ESC_CIPROG);
  auto numbered = BIND(XDQ_CMD_GetOneCommand);
  auto variables = BIND(XDQ_CMD_GetRequestOrSendSystemVariables);
  auto version = BIND(GetTheVersionString);
  auto versionDword = BIND(GetTheVersionDword);
  if (g_missingExports) return;

  // Texts range from empty through one past fifteen characters to bytes above 0x7F, which also end
  // up in the log.
  const char *texts[] = {"", "25", "ABC", "FORMAT_NAME_LONGER_THAN_FIFTEEN", "\xe9t\xe9 \xa3\x80\xff"};
  for (const auto &a : kAddresses) {
    const int16_t flag = static_cast<int16_t>(a[0]);
    const uint16_t number = static_cast<uint16_t>(a[1]);
    const std::string at = address(a);
    // The values include both ends of uint16_t, 0 and 65535.
    for (uint16_t v : {0, 5, 99, 1234, 65535}) {
      record(log, "speed " + at + " " + std::to_string(v), speed(flag, number, v, out.data()), out.data());
      record(log, "home " + at + " " + std::to_string(v), homeOffset(flag, number, v, out.data()),
             out.data());
      record(log, "peel " + at + " " + std::to_string(v), peel(flag, number, v, out.data()), out.data());
    }
    // INT32_MAX and negative quantities test the checks on the quantity's range.
    for (int32_t q : {-1, 0, 25, 999999, 1000000, INT32_MAX})
      record(log, "quantity " + at + " " + std::to_string(q), quantity(flag, number, q, out.data()),
             out.data());
    record(log, "line box " + at, lineBox(flag, number, -5, 120, 10, 20, 1, 1, out.data()), out.data());
    record(log, "line box max " + at, lineBox(flag, number, 32767, -32768, 9999, -1, 0, 32767, out.data()),
           out.data());
    for (uint16_t font : {0, 7, 99, 100})
      record(log, "download " + at + " " + std::to_string(font),
             download(flag, number, "FONTNAME", font, 123456, out.data()), out.data());
    record(log, "date " + at, setDate(flag, number, 18, 1, 2000, out.data()), out.data());
    record(log, "time " + at, setTime(flag, number, 18, 32, out.data()), out.data());
    record(log, "iprog " + at, iprog(flag, number, out.data()), out.data());
    for (const char *text : texts) {
      record(log, "select " + at + " " + text, select(flag, number, text, out.data()), out.data());
      record(log, "delete font " + at + " " + text, deleteFont(flag, number, text, out.data()), out.data());
      record(log, "variable " + at + " " + text, variables(flag, number, 1, "SYSDATE", text, out.data()),
             out.data());
      record(log, "set variable " + at + " " + text, variables(flag, number, 0, "SPEED", text, out.data()),
             out.data());
      for (uint16_t n = 0; n <= 50; ++n) {
        // Pre-filling eight bytes with 'x' shows when a numbered command leaves the buffer
        // unwritten, instead of showing the previous call's answer.
        std::memset(out.data(), 'x', 8);
        record(log, "numbered " + at + " " + std::to_string(n) + " " + text,
               numbered(flag, number, n, text, out.data()), out.data());
      }
    }
  }
  // The longest name a command may carry, and one byte more.
  const std::string longest(32767 - 10, 'N');
  record(log, "longest", deleteFont(0, 0, longest.c_str(), out.data()), out.data());
  // The buffer is not logged, because a refused call may leave it holding the previous answer.
  record(log, "too long", deleteFont(0, 0, (longest + "N").c_str(), out.data()), "");
  record(log, "version", version(out.data()), out.data());
  record(log, "version dword", versionDword(), "");
  output("builders.txt", log);
}

void statusAndConstants() {
  auto classify = BIND(XDQ_CONST_All_ZS);
  auto separator = BIND(XDQ_GetSeparatedStringsVC_VB);
  auto code128 = BIND(XDQ_GetBC128Data);
  // The table is typed by one constant's prototype, so every constant export must share that
  // signature.
  const std::pair<const char *, decltype(&XDQ_CONST_MsgError_ZS)> constants[] = {
      {"msg error", BIND(XDQ_CONST_MsgError_ZS)},      {"first", BIND(XDQ_CONST_FirstNetworkPrinter_0)},
      {"last", BIND(XDQ_CONST_LastNetworkPrinter_99)}, {"fixed", BIND(XDQ_CONST_VariableFixedText)},
      {"limit", BIND(XDQ_CONST_VariableUsingLimit)},   {"time24", BIND(XDQ_CONST_VariableTime24Hour)},
      {"counter", BIND(XDQ_CONST_VariableCounter)},    {"day", BIND(XDQ_CONST_VariableDay)},
      {"year", BIND(XDQ_CONST_VariableYear)},          {"month", BIND(XDQ_CONST_VariableMonth)},
      {"time12", BIND(XDQ_CONST_VariableTime12Hour)},
  };
  auto versionOld = BIND(GetPrinterVersionOLD);
  auto versionNew = BIND(GetPrinterVersionNEW);
  if (g_missingExports) return;
  std::string log;
  // Replies span both cases, surrounding text, a full framed reply and bytes above 0x7F.
  const char *replies[] = {"",
                           "ON LINE",
                           "on line",
                           "Loading image",
                           "IMAGE",
                           "PRINTING",
                           "cassette open",
                           "BREAK",
                           "init",
                           "MEASURE",
                           "cancel",
                           "count",
                           "warn",
                           "PARK",
                           "nothing",
                           "\x1b"
                           "0ZS ONLINE\r\n",
                           "printing load",
                           "\xff\xfe"};
  for (const char *reply : replies) record(log, std::string("status ") + reply, classify(reply), "");
  for (const auto &[name, constant] : constants) record(log, name, constant(), "");
  record(log, "old", versionOld(), "");
  record(log, "new", versionNew(), "");
  char out[300];
  record(log, "separator", separator(out), out);
  const char *tokens[] = {
      "AB\\FN1CD", "@A@B@C@1@2@3@4@S", "\\CA\\CB\\CC\\FN1\\FN2\\FN3\\FN4\\SH", "plain", "", "\\FN", "@"};
  for (const char *text : tokens)
    for (int32_t notation : {0, 1}) {
      // Zeroing before each call keeps the logged text ending where this call's output ends.
      std::memset(out, 0, sizeof out);
      record(log, std::string("code128 ") + text + " " + std::to_string(notation),
             code128(text, out, notation), out);
    }
  output("status.txt", log);
}

// Language texts: the built-in front-panel table in every column, and texts
// from a language list and its text file.
void texts(const std::string &work) {
  auto text = BIND(XDQ_Language_GetStringInLanguage);
  auto all = BIND(XDQ_Language_GetAllLanguageSection);
  auto current = BIND(XDQ_Language_GetCurrentLanguageSection);
  auto currentFile = BIND(XDQ_Language_GetCurrentFileLanguage);
  auto set = BIND(XDQ_Language_SetLanguageSection);
  auto names = BIND(XDQ_GetNetworkNames);
  if (g_missingExports) return;
  const std::string list = join(work, "Xdq_Lang.ini");
  // The list names three languages with a text file each and makes the second current; lines end
  // in CRLF.
  writeFile(list,
            "[Language]\r\nLanguage1=English\r\nLanguage2=Deutsch\r\nLanguage3=Polski\r\n"
            "[Files]\r\nEnglish=en.txt\r\nDeutsch=de.txt\r\nPolski=pl.txt\r\n[AllSettings]\r\nLanguage="
            "Language2\r\n");
  // QUOTED checks whether the quotes and the blanks inside them survive the lookup.
  writeFile(join(work, "de.txt"),
            "[Deutsch]\r\nGREETING=Gr\xfc\xdf"
            "e\r\nQUOTED=\"  mit Leerzeichen  \"\r\n");
  writeFile(join(work, "pl.txt"), "[Polski]\r\nGREETING=Dzie\xf1 dobry\r\n");
  std::string log;
  char buffer[1100];
  for (const char *language :
       {"English", "French", "German", "Spanish", "Dutch", "Italian", "Danish", "Polish"})
    for (int key = 0; key <= 196; ++key) {
      // Pre-filling "default" shows whether a lookup that finds nothing writes the buffer.
      std::strcpy(buffer, "default");
      const std::string k = std::to_string(key);
      record(log, std::string(language) + " " + k, text(list.c_str(), language, k.c_str(), buffer), buffer);
    }
  record(log, "all", all(list.c_str(), buffer), buffer);
  record(log, "current", current(list.c_str(), buffer), buffer);
  record(log, "current file", currentFile(list.c_str(), buffer), buffer);
  for (const char *language : {"Deutsch", "Polski", "English"})
    for (const char *key : {"GREETING", "QUOTED", "MISSING"}) {
      std::strcpy(buffer, "default");
      record(log, std::string(language) + " " + key, text(list.c_str(), language, key, buffer), buffer);
    }
  set(list.c_str(), "Polski");
  record(log, "after set", current(list.c_str(), buffer), buffer);
  std::string listAfter;
  readFile(list, listAfter);
  log += "list file after set:\n" + listAfter;

  // PrinterName99's name runs past thirty-one characters, to check how long names are handled.
  writeFile(join(work, "PZL2.NWK"),
            "[LINE1]\r\nPrinterName01=Filler\r\nPrinterName07=Capper \xe9\r\n"
            "PrinterName99=A name longer than thirty-one characters\r\n");
  std::vector<char> list99(4000);
  record(log, "network names", names(work.c_str(), 0, "LINE1", list99.data()), list99.data());
  output("texts.txt", log);
}

void graphics() {
  auto convert = BIND(BMP_TO_XDQCommandFile);
  auto setHandler = BIND(XDQ_SetMessageHandler);
  auto versionOld = BIND(GetPrinterVersionOLD);
  auto versionNew = BIND(GetPrinterVersionNEW);
  if (g_missingExports) return;
  // The handler lambda captures nothing, so it can convert to a plain function pointer; the
  // messages it collects are kept in a static string.
  static std::string messages;
  messages.clear();
  setHandler(
      [](const char *caption, const char *text) { messages += std::string(caption) + ": " + text + "\n"; });
  std::string log;
  for (const char *name : {"pattern_plain.bmp", "pattern_v4.bmp", "pattern_v5.bmp", "missing.bmp"}) {
    std::string source;
    // Sources are copied into the current work folder under bare names, so messages name no
    // folder; missing.bmp is never copied and must fail.
    if (readFile(std::string(ZIVA_TEST_DATA_DIR) + "/graphics/" + name, source)) writeFile(name, source);
    // 5 is tried besides the two printer generations the library reports.
    for (int32_t generation : {versionOld(), versionNew(), 5}) {
      const std::string destination = "graphic.bin";
      // Removing the destination first keeps bytes from an earlier conversion out of the log when
      // a conversion writes nothing.
      std::remove(destination.c_str());
      const int16_t result = convert(name, destination.c_str(), generation);
      std::string bytes;
      readFile(destination, bytes);
      record(log, std::string(name) + " " + std::to_string(generation), result, bytes.data(), bytes.size());
    }
  }
  // The handler is cleared before return, so the library holds no pointer to a lambda from this
  // run.
  setHandler(nullptr);
  log += "messages:\n" + messages;
  output("graphics.txt", log);
}

// Data Matrix symbols as dot rows (mode 2) for a spread of parameters.
void symbols() {
  auto oneString = BIND(XDQ_GetOneString);
  if (g_missingExports) return;
  std::string log;
  // The fields follow the layout in the comment above, with the data text appended to each string.
  const char *parameters[] = {
      // kind, mode, size, encodation, rotation, text, -, width, height, quiet, -
      "12000000"
      "01"
      "00"
      "00"
      "00",
      "12000010"
      "03"
      "00"
      "02"
      "00",
      "12127000"
      "02"
      "03"
      "01"
      "00",
      "12313100"
      "01"
      "00"
      "00"
      "00",
      "12002200"
      "04"
      "00"
      "00"
      "00",
      "12006300"
      "01"
      "00"
      "00"
      "00",
      "12004000"
      "02"
      "00"
      "00"
      "00",
      "12005000"
      "01"
      "00"
      "00"
      "00",
      "12000000"
      "99"
      "00"
      "00"
      "00",
  };
  const char *data[] = {"Lot 4711", "0123456789012345678901234567890123456789", "ABC-abc \xe9\xff", ""};
  std::vector<char> buffer(70000);
  for (const char *p : parameters)
    for (const char *d : data) {
      const std::string text = std::string(p) + d;
      // The buffer is cleared, then its own size is written into it as decimal text, which the
      // call reads as the capacity.
      std::fill(buffer.begin(), buffer.end(), '\0');
      std::snprintf(buffer.data(), buffer.size(), "%zu", buffer.size());
      const int16_t n = oneString(')', text.c_str(), buffer.data());
      // A result above 0 and below 10000 is taken as a byte count of binary dot rows; otherwise
      // the buffer is logged as text up to its NUL.
      record(log, text, n, buffer.data(),
             n > 0 && n < 10000 ? static_cast<std::size_t>(n) : std::strlen(buffer.data()));
    }
  output("symbols.txt", log);
}

// Frames a command body as ESC, '0', the body and CRLF.
std::string command(const std::string &body) {
  return "\x1b"
         "0" +
         body + "\r\n";
}

void previews(const std::string &work) {
  auto preview = BIND(XDQ_GetPreviewFromFormat_XY);
  auto toMemory = BIND(XDQ_GetPreviewToMemory);
  if (g_missingExports) return;
  std::string example;
  // The example format comes from the source tree; when it cannot be read the run is counted as
  // failed, like a missing export.
  if (!readFile(ZIVA_SOURCE_DIR "/docs/example-format.txt", example)) {
    std::fprintf(stderr, "cannot read the example format\n");
    ++g_missingExports;
    return;
  }
  std::string texts = command("FTEXTS");
  // Name (10), X (4), Y (4), size (2), quarter turns, two flags, text.
  const char *turns[] = {
      "0100"
      "0300"
      "40"
      "0",
      "0800"
      "0250"
      "40"
      "1",
      "1200"
      "1000"
      "40"
      "2",
      "0300"
      "1100"
      "40"
      "3"};
  for (const char *turn : turns)
    texts += command(std::string("TARIAL     ") + turn + "00" + "Turned \xc4\xd6\xdc \xe9 " + turn[12]);
  texts += command("TANY       0040080008000Small 0123456789 !\"#$%&'()*+,-./") +
           command("TANY       0040100012000Medium \xa3\x80\xa9\xb0") +
           command("TANY       0040130064000Big") + command("L0020002010500220000300000") +
           command("L0600150040002000001000001") + command("K");
  const std::string barcodes = testsupport::barcodeFormat();
  const std::pair<const char *, std::string> formats[] = {{"example", example},
                                                          {"texts", texts},
                                                          {"barcodes", barcodes},
                                                          {"nothing", command("FNONE") + command("K")}};
  std::string log;
  for (const auto &[name, format] : formats) {
    const std::string formatPath = join(work, std::string(name) + ".txt");
    const std::string picture = join(g_folder, std::string("preview_") + name + ".bmp");
    writeFile(formatPath, format);
    // Each out value starts at -1, so one the call never writes shows as -1.
    int16_t w = -1, h = -1, l = -1, r = -1, t = -1, b = -1;
    const int16_t result = preview(formatPath.c_str(), picture.c_str(), 1, &w, &h, &l, &r, &t, &b);
    log += std::string(name) + " -> " + std::to_string(result) + " " + std::to_string(w) + "x" +
           std::to_string(h) + " columns " + std::to_string(l) + ".." + std::to_string(r) + " rows " +
           std::to_string(t) + ".." + std::to_string(b) + "\n";
    std::string reply;
    // Any outfile.txt the preview leaves in the work folder is added to the log.
    if (readFile(join(work, "outfile.txt"), reply)) log += "reply: " + reply + "\n";
    // The picture is written straight to the output folder, so it is added to the list only when
    // the result is 1000.
    if (result == 1000) g_written.push_back(std::string("preview_") + name + ".bmp");
    // The same picture through the caller's buffer.
    std::string bytes(XDQ_PREVIEW_PICTURE_MAX, '\0');
    int32_t size = 0;
    // The six null pointers leave out the size and extent values this call could also return.
    const int16_t inMemory = toMemory(formatPath.c_str(), 1, bytes.data(), static_cast<int32_t>(bytes.size()),
                                      &size, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    log += std::string(name) + " in memory -> " + std::to_string(inMemory) + " " + std::to_string(size) +
           " bytes\n";
    // Only the first size bytes of the buffer are the picture.
    if (inMemory == 1000) output(std::string("preview_memory_") + name + ".bmp", bytes.substr(0, size));
  }
  output("previews.txt", log);
}

// Returns the number of written files that are absent from the reference or differ from it;
// identical files are only reported.
int compare(const std::string &reference) {
  int differ = 0;
  for (const std::string &name : g_written) {
    std::string mine, theirs;
    readFile(join(g_folder, name), mine);
    if (!readFile(join(reference, name), theirs)) {
      std::printf("MISSING in reference: %s\n", name.c_str());
      ++differ;
      continue;
    }
    if (mine == theirs) {
      std::printf("same: %s (%zu bytes)\n", name.c_str(), mine.size());
      continue;
    }
    std::size_t at = 0;
    while (at < mine.size() && at < theirs.size() && mine[at] == theirs[at]) ++at;
    std::printf("DIFFERENT: %s (%zu and %zu bytes, first difference at byte %zu)\n", name.c_str(),
                mine.size(), theirs.size(), at);
    ++differ;
  }
  return differ;
}

}  // namespace

int main(int argc, char **argv) {
  // Three or four arguments: the library, the output folder and, optionally, a reference folder.
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: client_outputs LIBRARY FOLDER [REFERENCE-FOLDER]\n");
    return 2;
  }
  g_library = client_load(argv[1]);
  if (!g_library) {
    std::fprintf(stderr, "cannot load %s: %s\n", argv[1], client_error());
    return 1;
  }
  g_folder = argv[2];
  const std::string work = join(g_folder, "work");
  // Files the calls read and write, kept apart from the outputs; the calls
  // name them relative to it, so no message carries a folder.
  std::error_code failed;
  // The one error_code collects a failure from either call, since neither throws; a failed create
  // also makes the change of folder fail.
  std::filesystem::create_directories(work, failed);
  std::filesystem::current_path(work, failed);
  if (failed) {
    std::fprintf(stderr, "cannot work in %s: %s\n", work.c_str(), failed.message().c_str());
    return 1;
  }
  // The families run in this order and share the work folder; graphics relies on it being the
  // current folder for its bare file names.
  builders();
  statusAndConstants();
  texts(work);
  graphics();
  symbols();
  previews(work);
  // A run that missed an export exits with 1 before any comparison, since its outputs are
  // incomplete.
  if (g_missingExports) return 1;
  std::printf("%zu outputs in %s\n", g_written.size(), g_folder.c_str());
  if (argc == 4) {
    const int differ = compare(argv[3]);
    // Passed is the number of files written minus those that differed or were missing.
    std::printf("%zu passed, %d failed\n", g_written.size() - static_cast<std::size_t>(differ), differ);
    return differ == 0 ? 0 : 1;
  }
  return 0;
}
