// SPDX-License-Identifier: MIT
// Every web address the program opens.
#pragma once

namespace gq::web {

// The main window: "Donate..." and a double-click on the picture.
inline constexpr const char* kDonationPage = "https://glyphquilt.example/donate";
inline constexpr const char* kProductPage = "https://glyphquilt.example/";

// The about dialog: the program's name, the author, and the address for updates.
inline constexpr const char* kProgramPage = "https://glyphquilt.example/";
inline constexpr const char* kAuthorPage = "https://glyphquilt.example/developers";
inline constexpr const char* kUpdatesPage = "https://glyphquilt.example/download";

// The tips page: three free programs that help a Glyphquilt user.
// GIMP turns any picture into an 8-bit grayscale bitmap,
inline constexpr const char* kTipPictureProgram = "https://www.gimp.org/";
// Project Gutenberg is a library of free texts,
inline constexpr const char* kTipTextLibrary = "https://www.gutenberg.org/";
// and Firefox prints a finished mosaic to PDF.
inline constexpr const char* kTipBrowser = "https://www.mozilla.org/firefox/";

}  // namespace gq::web
