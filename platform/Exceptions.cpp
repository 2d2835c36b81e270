// SPDX-License-Identifier: MIT
#include "platform/Exceptions.h"

#include <cerrno>
#include <cstring>

namespace gq {

// The message text is chosen from the code by InOutMessage.
EInOutError::EInOutError(int code) : Exception(InOutMessage(code)), code_(code) {}
EZeroDivide::EZeroDivide() : EMathError(msg::kZeroDivide) {}
EInvalidOp::EInvalidOp() : EMathError(msg::kInvalidOp) {}
EOverflow::EOverflow() : EMathError(msg::kOverflow) {}
EReadError::EReadError() : Exception(msg::kReadError) {}
EEmptyText::EEmptyText() : Exception(msg::kEmptyText) {}

std::string Format(const char* pattern, std::initializer_list<std::string> args) {
  std::string out;
  auto next = args.begin();
  for (const char* p = pattern; *p; ++p) {
    // Each marker takes the next argument and p skips the marker's letter; once the arguments run
    // out, further markers are copied literally: Format("%s × %s", {"3"}) gives "3 × %s".
    if (p[0] == '%' && (p[1] == 's' || p[1] == 'd') && next != args.end()) {
      out += *next++;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

std::string ReportText(const std::string& message) {
  // The cast to unsigned makes the bytes of a non-ASCII UTF-8 ending compare above '.', so such a
  // message also gets the period.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

std::string InOutMessage(int code) {
  switch (code) {
    case io::kFileNotFound:
      return "Datei nicht gefunden";
    case io::kPathNotFound:
      return "Ungültiger Dateiname";
    case io::kTooManyOpenFiles:
      return "Zu viele geöffnete Dateien";
    case io::kAccessDenied:
      return "Dateizugriff verweigert";
    default:
      // Codes without a message of their own give their number: 112 gives "E/A-Fehler 112".
      return "E/A-Fehler " + std::to_string(code);
  }
}

int InOutCodeFromErrno(int err) {
  switch (err) {
    case ENOENT:
      return io::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return io::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return io::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    // A directory and a read-only file system are both reported as access denied.
    case EISDIR:
    case EROFS:
      return io::kAccessDenied;
    case EBUSY:
    case ETXTBSY:
      return io::kSharingViolation;
    case ENOSPC:
    case EDQUOT:
      return io::kDiskFull;
    default:
      // Outside the range of the codes above, stable for a given errno.
      return io::kFromErrnoBase + err;
  }
}

std::string SystemReason(int err) {
  switch (err) {
    case ENOENT:
      return "Das System kann die angegebene Datei nicht finden";
    case ENOTDIR:
      return "Das System kann den angegebenen Pfad nicht finden";
    case EACCES:
    case EPERM:
      return "Zugriff verweigert";
    case EISDIR:
      return "Die Datei ist ein Verzeichnis";
    case EMFILE:
    case ENFILE:
      return "Das System kann die Datei nicht öffnen";
    case ENAMETOOLONG:
      return "Der Dateiname ist zu lang";
    default:
      // Other values get the C library's text for the error, which need not be German.
      return std::strerror(err);
  }
}

}  // namespace gq
