// One format with a field of each barcode family the printer draws, read back
// by the preview tests and written out by the client outputs.
#pragma once

#include <string>

namespace testsupport {

inline std::string barcodeFormatCommand(const std::string &body) {
  return "\x1b"
         "0" +
         body + "\r\n";
}

// EAN-13, Code 39, Code 128, Interleaved 2 of 5 and a Data Matrix.
inline std::string barcodeFormat() {
  const auto command = barcodeFormatCommand;
  return command("FBARCODES") +
         // type, X, Y, height, rotation, narrow, ratio, text flag, check, option, data
         command(
             "B01"
             "0060"
             "0040"
             "0120"
             "0"
             "2"
             "3"
             "1"
             "0"
             "0"
             "590123412345") +
         command(
             "B05"
             "0060"
             "0260"
             "0100"
             "0"
             "2"
             "3"
             "1"
             "0"
             "0"
             "LOT-42") +
         command(
             "B02"
             "0600"
             "0040"
             "0100"
             "0"
             "2"
             "3"
             "0"
             "0"
             "0"
             "Best before 05/27") +
         command(
             "B07"
             "0600"
             "0260"
             "0100"
             "0"
             "2"
             "3"
             "0"
             "0"
             "0"
             "12345") +
         command(
             "B20"
             "0060"
             "0500"
             "00"
             "0"
             "0"
             "1"
             "0"
             "05"
             "00"
             "00"
             "00"
             "Lot 4711") +
         command("K");
}

}  // namespace testsupport
