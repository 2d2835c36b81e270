// SPDX-License-Identifier: MIT
#pragma once

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>

namespace gq {

// Every failure of the program is one of these; the message is the text the
// user sees (UTF-8), without the period the error report may add.
// A failure may also name the file it concerns, for a front end that says
// which one; the message stays as it is.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
  const std::string& File() const { return file_; }
  void SetFile(std::string file) { file_ = std::move(file); }
  // Why it failed, in the system's words, for a front end that gives more
  // than the message; empty when the message says all.
  const std::string& Cause() const { return cause_; }
  void SetCause(std::string cause) { cause_ = std::move(cause); }

 private:
  std::string file_;
  std::string cause_;
};

// A setting text that is not an integer.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// Input/output error with the system's error code.
class EInOutError : public Exception {
 public:
  explicit EInOutError(int code);
  int ErrorCode() const { return code_; }

 private:
  int code_;
};

class EMathError : public Exception {
 public:
  using Exception::Exception;
};
class EZeroDivide : public EMathError {
 public:
  EZeroDivide();
};
class EInvalidOp : public EMathError {
 public:
  EInvalidOp();
};
class EOverflow : public EMathError {
 public:
  EOverflow();
};

// A picture file whose content cannot be read as its kind.
class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};

// A file shorter than the headers it declares.
class EReadError : public Exception {
 public:
  EReadError();
};

// A file that cannot be opened; the reason is the system's, as the message
// also gives it.
class EFOpenError : public Exception {
 public:
  explicit EFOpenError(const std::string& message, std::string reason = {})
      : Exception(message), reason_(std::move(reason)) {}
  const std::string& Reason() const { return reason_; }

 private:
  std::string reason_;
};

// A run that needs characters from a text that has none.
class EEmptyText : public Exception {
 public:
  EEmptyText();
};

// The messages as they stand; tests compare against these.
namespace msg {
inline constexpr const char* kInvalidInteger = "'%s' ist kein gültiger Integerwert";
inline constexpr const char* kZeroDivide = "Gleitkommadivision durch Null";
inline constexpr const char* kInvalidOp = "Ungültige Gleitkommaoperation";
inline constexpr const char* kOverflow = "Gleitkommaüberlauf";
inline constexpr const char* kInvalidBitmap = "Bitmap ist ungültig";
inline constexpr const char* kReadError = "Stream-Lesefehler";
inline constexpr const char* kUnknownExtension = "Unbekannte Bilddateierweiterung (.%s)";
inline constexpr const char* kCannotOpen = "Datei %s kann nicht geöffnet werden. %s";
inline constexpr const char* kTextLoadError = "Fehler beim Laden der Datei!";
inline constexpr const char* kEmptyText = "Der Text enthält keine Zeichen";
inline constexpr const char* kOutOfMemory = "Zu wenig Arbeitsspeicher";
inline constexpr const char* kScaledTooLarge = "Das skalierte Bild wäre zu groß (%s × %s Pixel)";
}  // namespace msg

// Replaces each "%s" or "%d" of a message pattern, in order, by the next
// argument; inserted text is not scanned again.
std::string Format(const char* pattern, std::initializer_list<std::string> args);

// The text the error report shows: a period is appended unless the message
// is empty or ends in a character whose code is that of the period or lower.
std::string ReportText(const std::string& message);

// The input/output codes are the system error codes of the platform the
// program was first written for (Windows), which its messages name: the four
// that have a message of their own, and the two that a full disk and a file
// in use give, which appear as "E/A-Fehler 112." and "E/A-Fehler 32.".
namespace io {
inline constexpr int kFileNotFound = 2;       // ERROR_FILE_NOT_FOUND
inline constexpr int kPathNotFound = 3;       // ERROR_PATH_NOT_FOUND
inline constexpr int kTooManyOpenFiles = 4;   // ERROR_TOO_MANY_OPEN_FILES
inline constexpr int kAccessDenied = 5;       // ERROR_ACCESS_DENIED
inline constexpr int kSharingViolation = 32;  // ERROR_SHARING_VIOLATION
inline constexpr int kDiskFull = 112;         // ERROR_DISK_FULL
// Codes for other errno values: errno plus this, above every code above.
inline constexpr int kFromErrnoBase = 1000;
}  // namespace io

// The message of the input/output error for a code.
std::string InOutMessage(int code);

// The input/output code for a POSIX errno value.
int InOutCodeFromErrno(int err);

// A short German description of a POSIX errno value, as the system's reason
// in messages such as "Datei ... kann nicht geöffnet werden.".
std::string SystemReason(int err);

}  // namespace gq
