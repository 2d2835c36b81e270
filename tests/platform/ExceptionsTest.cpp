// SPDX-License-Identifier: MIT
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace gq {
namespace {

// The period is added only when the last byte is above '.' in value: the letters and ü's UTF-8
// byte 0xBC are above it, while '!', ')' and '-' are below it. The empty text stays empty.
TEST(Exceptions, ReportAppendsAPeriodOnlyAfterCharactersAboveThePeriod) {
  const std::pair<const char*, const char*> cases[] = {
      {"Bitmap ist ungültig", "Bitmap ist ungültig."},
      {"Fehler beim Laden der Datei!", "Fehler beim Laden der Datei!"},
      {"Ende.", "Ende."},
      {"Klammer)", "Klammer)"},
      {"Strich-", "Strich-"},
      {"Umlaut ü", "Umlaut ü."},
      {"", ""},
  };
  for (auto [message, shown] : cases) EXPECT_EQ(ReportText(message), shown);
}

// Several errno values share one message. Those without a text of their own show as "E/A-Fehler"
// followed by their InOut code.
TEST(Exceptions, InOutCodesAndMessages) {
  const std::pair<int, const char*> cases[] = {
      {ENOENT, "Datei nicht gefunden"},
      {ENOTDIR, "Ungültiger Dateiname"},
      {ENAMETOOLONG, "Ungültiger Dateiname"},
      {EMFILE, "Zu viele geöffnete Dateien"},
      {ENFILE, "Zu viele geöffnete Dateien"},
      {EACCES, "Dateizugriff verweigert"},
      {EPERM, "Dateizugriff verweigert"},
      {EISDIR, "Dateizugriff verweigert"},
      {EROFS, "Dateizugriff verweigert"},
      {EBUSY, "E/A-Fehler 32"},
      {ETXTBSY, "E/A-Fehler 32"},
      {ENOSPC, "E/A-Fehler 112"},
      {EDQUOT, "E/A-Fehler 112"},
      {EIO, "E/A-Fehler 1005"},
  };
  for (auto [err, message] : cases) {
    EXPECT_EQ(EInOutError(InOutCodeFromErrno(err)).Message(), message) << err;
  }
}

// A "%s" inside an argument is inserted as written and not expanded again. kUnknownExtension
// supplies the dot before the extension itself.
TEST(Exceptions, FormatDoesNotRescanItsArguments) {
  EXPECT_EQ(Format(msg::kCannotOpen, {"/tmp/%s.bmp", "Grund"}),
            "Datei /tmp/%s.bmp kann nicht geöffnet werden. Grund");
  EXPECT_EQ(Format(msg::kUnknownExtension, {"PNG"}), "Unbekannte Bilddateierweiterung (.PNG)");
}

}  // namespace
}  // namespace gq
