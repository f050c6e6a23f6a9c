/* A client written in C: it includes the public header, loads the library
 * by file name and binds exports by name, typed by their declarations. */
#include <stdio.h>
#include <string.h>

#include "Ziva_XDQ.h"

#include "abi/c_client.h"
#include "abi/client_loader.h"

/* Stringizes the export name for the lookup and casts the address to a pointer to the header's
   declared type, so each call is checked against its prototype. */
#define BIND(handle, name) ((__typeof__(name) *)client_symbol((handle), #name))

static int expect_bytes(char *report, size_t size, const char *what, int result, const char *out,
                        const char *expected, int expectedLength) {
  /* Compares one byte past the length so the terminating NUL must match too. */
  if (result != expectedLength || memcmp(out, expected, (size_t)expectedLength + 1) != 0) {
    /* Each failure overwrites the report, so only the last one survives. */
    snprintf(report, size, "%s: result %d, expected %d", what, result, expectedLength);
    return 1;
  }
  return 0;
}

int c_client_run(char *report, size_t size) {
  char out[128];
  int failures = 0;
  void *handle = client_load(ZIVA_LIBRARY_FILE);
  /* Emptied first so a run with no failures leaves an empty report. */
  report[0] = '\0';
  if (handle == NULL) {
    snprintf(report, size, "cannot load %s: %s", ZIVA_LIBRARY_FILE, client_error());
    return 1;
  }

  __typeof__(XDQ_CMD_GetStatus_ESC_ZS) *status = BIND(handle, XDQ_CMD_GetStatus_ESC_ZS);
  __typeof__(XDQ_CMD_GetOneCommand) *numbered = BIND(handle, XDQ_CMD_GetOneCommand);
  __typeof__(XDQ_CMD_GetLineBox_ESC_L) *lineBox = BIND(handle, XDQ_CMD_GetLineBox_ESC_L);
  __typeof__(XDQ_CONST_All_ZS) *classify = BIND(handle, XDQ_CONST_All_ZS);
  __typeof__(GetTheVersionString) *version = BIND(handle, GetTheVersionString);
  __typeof__(XDQ_GetBC128Data) *code128 = BIND(handle, XDQ_GetBC128Data);
  /* All six exports must bind; one missing counts as a single failure after unloading. */
  if (!status || !numbered || !lineBox || !classify || !version || !code128) {
    snprintf(report, size, "an export is missing");
    client_unload(handle);
    return 1;
  }

  /* Addressed to printer 5, the prefix becomes "05,0"; the 9 counts bytes without the NUL. */
  failures += expect_bytes(report, size, "status", status(1, 5, out), out,
                           "\x1b"
                           "05,0ZS\r\n",
                           9);
  failures += expect_bytes(report, size, "numbered", numbered(0, 0, 10, "25", out), out,
                           "\x1b"
                           "0Q000025\r\n",
                           11);
  failures += expect_bytes(report, size, "line box", lineBox(0, 0, -5, 120, 10, 20, 1, 1, out), out,
                           "\x1b"
                           "0L-00501200010002000010001\r\n",
                           29);
  failures += expect_bytes(report, size, "version", (int)version(out), out, "6.00.03", 7);
  /* The escape in the input comes back as one byte, so five bytes are expected. */
  failures += expect_bytes(report, size, "code 128", (int)code128("AB\\FN1CD", out, 0), out,
                           "AB\x7f"
                           "CD",
                           5);
  /* A wrong code counts one failure and replaces the report as the byte checks do. */
  if (classify("Loading image") != 6109) {
    snprintf(report, size, "status classification");
    ++failures;
  }
  client_unload(handle);
  return failures;
}
