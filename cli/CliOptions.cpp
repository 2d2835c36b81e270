// SPDX-License-Identifier: MIT
#include "cli/CliOptions.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "documents/DocumentFormats.h"
#include "documents/PageColours.h"
#include "documents/PageSetup.h"
#include "engine/MosaicPresets.h"
#include "engine/ToneLimits.h"
#include "pictures/Picture.h"
#include "platform/CodePage.h"
#include "platform/ReplacingFile.h"

namespace gq {

namespace {

// What the options have said so far, beyond the request itself.
struct Parse {
  CliOptions o;
  std::optional<DocumentFormat> format;
  bool tone = false;                     // --tone was given, or a preset that sets the tone
  const MosaicPreset* preset = nullptr;  // the last --preset given
};

// How an option is applied: with its value, or with none for a flag. The
// name is the one given, for the messages.
using Apply = void (*)(Parse& p, const std::string& name, const std::string& value);

struct Option {
  const char* names;     // "-p, --picture" or "--colour, --color"
  const char* argument;  // "FILE", or nullptr for a flag
  // Lines of help, '\n' between them. Those of a number of the tone stage
  // take its limits in place of {range}, {default} and {max}, and those of
  // --tone its modes in place of {modes}, {grid} and {flow} (ToneLimits.h).
  const char* help;
  Apply apply;                      // none for a number of the tone stage: SetToneNumber
  const ToneLimit* tone = nullptr;  // the number of the tone stage it sets
};

// A decimal number from min to max: digits, after a minus sign only where
// min is below 0.
std::optional<int> WholeNumber(std::string_view text, int min, int max) {
  const bool negative = min < 0 && !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  const long long bound = negative ? -static_cast<long long>(min) : max;
  long long n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
    if (n > bound) return std::nullopt;
  }
  if (negative) n = -n;
  if (n < min) return std::nullopt;
  return static_cast<int>(n);
}

// A decimal number from min to max: digits with a decimal point between or
// after them, no sign, no exponent.
std::optional<double> DecimalNumber(std::string_view text, double min, double max) {
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  const auto digits = [](std::string_view part) {
    return part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (whole.empty() || !digits(whole) || !digits(fraction) ||
      (point != text.npos && fraction.empty())) {
    return std::nullopt;
  }
  double n = 0;
  for (char c : whole) n = n * 10 + (c - '0');
  double scale = 1;
  for (char c : fraction) n += (c - '0') * (scale /= 10);
  if (n < min || n > max) return std::nullopt;
  return n;
}

[[noreturn]] void Refuse(const std::string& name, const std::string& takes,
                         const std::string& value) {
  throw UsageError{name + " takes " + takes + ", not '" + value + "'"};
}

// Parses value with parse, refusing what it cannot read.
template <typename Parser>
auto Checked(const std::string& name, const std::string& value, const std::string& takes,
             Parser parse) {
  auto parsed = parse(value);
  if (!parsed) Refuse(name, takes, value);
  return *parsed;
}

void SetPicture(Parse& p, const std::string&, const std::string& value) {
  p.o.Pictures.push_back(value);
}

std::int32_t CellCount(const std::string& name, const std::string& value) {
  return Checked(name, value, "a number of pixels from 1 to 65535",
                 [](const std::string& v) { return WholeNumber(v, 1, 65535); });
}

// The bytes of a value as a message shows them: what is UTF-8 as it is,
// every other byte as \xHH.
std::string ShownBytes(std::string_view value) {
  std::string shown;
  for (std::size_t i = 0; i < value.size();) {
    const auto lead = static_cast<unsigned char>(value[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (IsValidUtf8(value.substr(i, length))) {
      shown += value.substr(i, length);
      i += length;
    } else {
      static const char kHex[] = "0123456789ABCDEF";
      shown += std::string("\\x") + kHex[lead >> 4] + kHex[lead & 15];
      ++i;
    }
  }
  return shown;
}

// A sheet for --page or --poster; one of the WxH form with a side beyond
// what the documents take is refused with the limit.
PageSize Sheet(const std::string& name, const std::string& value) {
  if (PageSidesOutOfRange(value)) {
    Refuse(name,
           "sides from 1pt to " + std::to_string(kMaxPageSideInches) + " inches (" +
               std::to_string(kMaxPageSideInches * 254 / 10) + "mm)",
           value);
  }
  return Checked(name, value, "A0 to A5, letter, legal, tabloid or WxH with mm, cm, in or pt",
                 ParsePageSize);
}

std::optional<LayoutMode> ParseLayout(std::string_view text) {
  if (text == "grid") return LayoutMode::Grid;
  if (text == "flow") return LayoutMode::Flow;
  return std::nullopt;
}

// "a, b or c" ("a, b and c" with last " and ").
std::string Listed(const std::vector<std::string>& names, const char* last = " or ") {
  std::string listed;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) listed += i + 1 == names.size() ? last : ", ";
    listed += names[i];
  }
  return listed;
}

// "none, auto or equalize".
std::string ToneModeChoices() {
  const std::span<const char* const> names = ToneModeNames();
  return Listed(std::vector<std::string>(names.begin(), names.end()));
}

// A compressed SVG is written under this suffix (Compressed.h).
constexpr std::string_view kCompressedSvgSuffix = "svgz";

// "html, svg, pdf or png", as --format takes them.
std::string FormatChoices() {
  std::vector<std::string> names;
  for (const FormatFacts& facts : DocumentFormats()) names.emplace_back(facts.name);
  return Listed(names);
}

// "HTML, SVG, PDF and PNG".
std::string FormatTitles() {
  std::vector<std::string> titles;
  for (const FormatFacts& facts : DocumentFormats()) titles.push_back(FormatTitle(facts));
  return Listed(titles, " and ");
}

// The suffixes of the documents' files: ".htm or .html, .svg, .pdf, .png",
// with the compressed SVG's after the SVG's where told.
std::string WrittenSuffixes(bool compressed) {
  std::vector<std::string> formats;
  for (const FormatFacts& facts : DocumentFormats()) {
    std::vector<std::string> suffixes;
    for (const std::string_view suffix : SuffixesOf(facts))
      suffixes.push_back("." + std::string(suffix));
    formats.push_back(Listed(suffixes));
    if (compressed && facts.format == DocumentFormat::Svg)
      formats.push_back("." + std::string(kCompressedSvgSuffix));
  }
  std::string written;
  for (const std::string& format : formats) written += (written.empty() ? "" : ", ") + format;
  return written;
}

// What a number of the tone stage takes: "a decimal number from 0.1 to 10".
std::string ToneTakes(const ToneLimit& limit) {
  return std::string(limit.Decimals == 0 ? "a whole number" : "a decimal number") + " from " +
         ShownNumber(limit.Min) + " to " + ShownNumber(limit.Max);
}

// A number of the tone stage, in its range.
void SetToneNumber(Parse& p, const ToneLimit& limit, const std::string& name,
                   const std::string& value) {
  const double number =
      Checked(name, value, ToneTakes(limit), [&](const std::string& v) -> std::optional<double> {
        if (limit.Decimals > 0) return DecimalNumber(v, limit.Min, limit.Max);
        return WholeNumber(v, static_cast<int>(limit.Min), static_cast<int>(limit.Max));
      });
  SetToneValue(p.o.Request.Run.Tone, limit.Number, number);
}

std::optional<CaseMode> ParseCase(std::string_view text) {
  if (text == "none") return CaseMode::None;
  if (text == "upper") return CaseMode::Upper;
  if (text == "lower") return CaseMode::Lower;
  return std::nullopt;
}

RgbValue Colour(const std::string& name, const std::string& value) {
  return Checked(name, value,
                 "#rgb, #rrggbb or a basic colour name (black, white, gray, red, navy, ...)",
                 [](const std::string& v) { return ParseColour(v); });
}

// A number box of the window, kept as typed.
template <std::string SettingTexts::*kField>
void SetText(Parse& p, const std::string&, const std::string& value) {
  p.o.Request.Run.Texts.*kField = value;
}

// A switch of the request.
template <bool MosaicSettings::*kField>
void SetRunFlag(Parse& p, const std::string&, const std::string&) {
  p.o.Request.Run.*kField = true;
}

const Option kOptions[] = {
    {"-p, --picture", "FILE",
     "a picture (same as PICTURE); - or a pipe reads it from\n"
     "standard input, its kind told by its first bytes",
     SetPicture},
    {"-t, --text", "FILE", "the text (default: the built-in text; - reads standard input)",
     [](Parse& p, const std::string&, const std::string& v) { p.o.Request.TextFile = v; }},
    {"-o, --output", "FILE",
     "the document to write (default: output.htm; - writes standard\n"
     "output); the extension chooses the format: .htm or .html, .svg,\n"
     ".svgz (compressed SVG), .pdf, .png. For several pictures a\n"
     "folder (DIR/), each document named after its picture, or a\n"
     "name holding {name}, the picture's name without its extension",
     [](Parse& p, const std::string&, const std::string& v) { p.o.Request.Document.Path = v; }},
    {"--format", "FORMAT", "{formats}, whatever the extension",
     [](Parse& p, const std::string& n, const std::string& v) {
       p.format = Checked(n, v, FormatChoices(), ParseDocumentFormat);
     }},
    {"--page", "SIZE",
     "A0 to A5, letter, legal, tabloid or WxH (420x297mm, 11inx17in):\n"
     "the mosaic scaled to fit the sheet and centred (SVG, PDF, PNG)",
     [](Parse& p, const std::string& n, const std::string& v) {
       p.o.Request.Document.Page = Sheet(n, v);
     }},
    {"--poster", "SIZE",
     "a PDF poster of SIZE (as --page takes): the mosaic laid out on\n"
     "it as on a --page, then cut into sheets of --page, one page\n"
     "each, that keep --margin for cut marks and a label",
     [](Parse& p, const std::string& n, const std::string& v) {
       p.o.Request.Document.Poster = Sheet(n, v);
     }},
    {"--overlap", "LEN", "how far the sheets of a poster overlap, for glue (default 10mm)",
     [](Parse& p, const std::string& n, const std::string& v) {
       p.o.Request.Document.OverlapPt =
           Checked(n, v, "a length with mm, cm, in or pt", ParseLength);
     }},
    {"--margin", "LEN", "margin on the sheet, with mm, cm, in or pt (default 10mm)",
     [](Parse& p, const std::string& n, const std::string& v) {
       p.o.Request.Document.MarginPt = Checked(n, v, "a length with mm, cm, in or pt", ParseLength);
     }},
    {"--orientation", "MODE", "auto, portrait or landscape (default auto: the larger mosaic)",
     [](Parse& p, const std::string& n, const std::string& v) {
       p.o.Request.Document.Turn = Checked(n, v, "auto, portrait or landscape", ParseOrientation);
     }},
    {"--dpi", "N", "pixels per inch of a PNG (default 96, with --page 300)",
     [](Parse& p, const std::string& n, const std::string& v) {
       p.o.Request.Document.Dpi =
           Checked(n, v, "a whole number from 1 to " + std::to_string(kMaxDpi),
                   [](const std::string& t) { return WholeNumber(t, 1, kMaxDpi); });
     }},
    {"--preset", "NAME",
     "{presets} (default classic): where the numbers,\n"
     "the tone, the layout, the weights and the fitting start;\n"
     "photo looks most like the picture, text sets lines to read\n"
     "that still look like it; the options given win over it",
     [](Parse& p, const std::string& n, const std::string& v) {
       p.preset = FindPreset(v);
       if (!p.preset) Refuse(n, PresetChoices(), v);
     }},
    {"--levels", "TEXT", "Different Font Sizes (default 12)", SetText<&SettingTexts::Levels>},
    {"--min-size", "TEXT", "Minimum Font Size (default 3)", SetText<&SettingTexts::MinSize>},
    {"--max-size", "TEXT", "Maximum Font Size (default 15)", SetText<&SettingTexts::MaxSize>},
    {"--base-extra", "TEXT", "Additional Base Font Size (default 0)",
     SetText<&SettingTexts::BaseExtra>},
    {"--random-extra", "TEXT", "Additional Random Font Size (default 0)",
     SetText<&SettingTexts::RandomExtra>},
    {"--grid-size", "TEXT", "Mosaic Grid Size (default 6)", SetText<&SettingTexts::GridSize>},
    {"--font", "NAME", "font of the document (default Verdana)",
     [](Parse& p, const std::string& n, const std::string& v) {
       // The documents hold the name as UTF-8, an SVG as XML.
       if (!IsValidUtf8(v)) Refuse(n, "a name in UTF-8", ShownBytes(v));
       p.o.Request.Document.FontName = v;
     }},
    {"--case", "MODE", "none, upper or lower (default none)",
     [](Parse& p, const std::string& n, const std::string& v) {
       p.o.Request.Run.Case = Checked(n, v, "none, upper or lower", ParseCase);
     }},
    {"--layout", "MODE",
     "grid or flow (default grid): flow sets the text in lines,\n"
     "each character advancing by its own width at its size",
     [](Parse& p, const std::string& n, const std::string& v) {
       p.o.Request.Run.Layout = Checked(n, v, "grid or flow", ParseLayout);
     }},
    {"--skip-spaces", nullptr, "ignore space characters", SetRunFlag<&MosaicSettings::SkipSpaces>},
    {"--colour, --color", nullptr,
     "each character in the colour of its pixel (the size still\n"
     "follows its gray value)",
     SetRunFlag<&MosaicSettings::Colour>},
    {"--invert", nullptr, "the light pixels get the large characters, the darkest none",
     SetRunFlag<&MosaicSettings::Invert>},
    {"--tone", "MODE",
     "{modes} (default {grid}, {flow} with --layout\n"
     "flow): auto stretches the picture's tones and matches them\n"
     "to the ink of the sizes; equalize spreads them evenly over\n"
     "the grays",
     [](Parse& p, const std::string& n, const std::string& v) {
       p.o.Request.Run.Tone.Mode = Checked(n, v, ToneModeChoices(), ParseToneMode);
       p.tone = true;
     }},
    {"--weights", "LOW-HIGH",
     "CSS font weights from 100 to 900 (200-700): the darker the\n"
     "pixel, the heavier its letter as well as the larger, of the\n"
     "weights the font has in the range",
     [](Parse& p, const std::string& n, const std::string& v) {
       const auto [low, high] =
           Checked(n, v, "two CSS weights from 100 to 900, the lighter first (200-700)",
                   [](const std::string& t) -> std::optional<std::pair<int, int>> {
                     const std::size_t dash = t.find('-');
                     if (dash == std::string::npos) return std::nullopt;
                     const std::optional<int> a =
                         WholeNumber(std::string_view(t).substr(0, dash), 100, 900);
                     const std::optional<int> b =
                         WholeNumber(std::string_view(t).substr(dash + 1), 100, 900);
                     if (!a || !b || *a > *b) return std::nullopt;
                     return std::pair{*a, *b};
                   });
       p.o.Request.Run.WeightLow = low;
       p.o.Request.Run.WeightHigh = high;
     }},
    {"--fit-ink", nullptr,
     "each letter its own ink: each character's size (and weight)\n"
     "chosen where its ink falls, so that the letters seen from a\n"
     "distance look most like the picture",
     SetRunFlag<&MosaicSettings::FitInk>},
    {"--background", "COLOUR",
     "the colour of the page: #rgb, #rrggbb or a basic CSS\n"
     "colour name (black, white, gray, navy, ...)",
     [](Parse& p, const std::string& n, const std::string& v) {
       p.o.Request.Document.Background = Colour(n, v);
     }},
    {"--foreground", "COLOUR", "the colour of the letters (--colour wins over it)",
     [](Parse& p, const std::string& n, const std::string& v) {
       p.o.Request.Document.Foreground = Colour(n, v);
     }},
    {"--join-lines", nullptr, "a space where the text passes from one line to the next",
     SetRunFlag<&MosaicSettings::JoinLines>},
    {"--unicode", nullptr,
     "read the text as Unicode (UTF-8, or UTF-16 with its byte-order\n"
     "mark) and keep every character, one grapheme cluster per cell;\n"
     "without it, what Windows-1252 lacks becomes '?'",
     SetRunFlag<&MosaicSettings::Unicode>},
    {"--width", "N", "scale the picture to N pixels (= cells) across",
     [](Parse& p, const std::string& n, const std::string& v) {
       p.o.Request.Width = CellCount(n, v);
     }},
    {"--height", "N",
     "scale the picture to N pixels down; with --width, the\n"
     "picture fits inside both, keeping its proportions",
     [](Parse& p, const std::string& n, const std::string& v) {
       p.o.Request.Height = CellCount(n, v);
     }},
    {"--open", nullptr, "open the document on the desktop afterwards",
     [](Parse& p, const std::string&, const std::string&) { p.o.Request.Open = true; }},
    {"--strict", nullptr,
     "fail, writing nothing, where a warning would be given\n"
     "(pixel data cut short, a damaged JPEG, no pixels, characters\n"
     "no installed font has)",
     [](Parse& p, const std::string&, const std::string&) { p.o.Request.Strict = true; }},
    {"--likeness", nullptr,
     "after the run, print how much the mosaic looks like the picture:\n"
     "correlation and SSIM of the two seen from a distance, and the ink",
     [](Parse& p, const std::string&, const std::string&) { p.o.Request.Likeness = true; }},
    {"--jobs", "N",
     "pictures of a batch run side by side (default: one for each\n"
     "core)",
     [](Parse& p, const std::string& n, const std::string& v) {
       p.o.Jobs = Checked(n, v, "a whole number from 1 to 1024",
                          [](const std::string& t) { return WholeNumber(t, 1, 1024); });
     }},
    {"-q, --quiet", nullptr, "no progress display",
     [](Parse& p, const std::string&, const std::string&) { p.o.Quiet = true; }},
    {"-h, --help", nullptr, "show this help",
     [](Parse& p, const std::string&, const std::string&) { p.o.Help = true; }},
    {"--version", nullptr, "show the version",
     [](Parse& p, const std::string&, const std::string&) { p.o.Version = true; }},
};

// The options in the order of the help: those above, with one for each
// number of the tone stage, named and described by its limits, after --tone.
const std::vector<Option>& Options() {
  static const std::vector<Option> options = [] {
    static const std::vector<std::string> names = [] {
      std::vector<std::string> tone_names;
      for (const ToneLimit& limit : kToneLimits)
        tone_names.push_back(std::string("--") + limit.Name);
      return tone_names;
    }();
    std::vector<Option> all;
    for (const Option& option : kOptions) {
      all.push_back(option);
      if (std::string_view(option.names) != "--tone") continue;
      for (std::size_t i = 0; i < kToneNumberCount; ++i) {
        const ToneLimit& limit = kToneLimits[i];
        all.push_back({names[i].c_str(), limit.Argument, limit.Help, nullptr, &limit});
      }
    }
    return all;
  }();
  return options;
}

void ApplyOption(Parse& p, const Option& option, const std::string& name,
                 const std::string& value) {
  if (option.tone) {
    SetToneNumber(p, *option.tone, name, value);
  } else {
    option.apply(p, name, value);
  }
}

// The option of a name as given ("-p", "--color").
const Option* Find(std::string_view name) {
  for (const Option& option : Options()) {
    std::string_view names = option.names;
    while (!names.empty()) {
      const std::size_t comma = names.find(", ");
      if (names.substr(0, comma) == name) return &option;
      names = comma == std::string_view::npos ? std::string_view() : names.substr(comma + 2);
    }
  }
  return nullptr;
}

// The help's column of descriptions, and how a name that reaches it is
// kept apart from its description.
constexpr std::size_t kHelpColumn = 25;

// The option's help with its limits and modes in place of their names.
std::string HelpOf(const Option& option) {
  std::vector<std::pair<std::string_view, std::string>> fills = {
      {"{modes}", ToneModeChoices()},
      {"{grid}", ToneModeName(DefaultToneMode(LayoutMode::Grid))},
      {"{flow}", ToneModeName(DefaultToneMode(LayoutMode::Flow))},
      {"{presets}", PresetChoices()},
      {"{formats}", FormatChoices()}};
  if (const ToneLimit* limit = option.tone) {
    fills.push_back({"{range}", ShownNumber(limit->Min) + " to " + ShownNumber(limit->Max)});
    fills.push_back({"{max}", ShownNumber(limit->Max)});
    if (limit->Default) fills.push_back({"{default}", ShownNumber(*limit->Default)});
  }
  std::string help = option.help;
  for (const auto& [name, fill] : fills) {
    for (std::size_t at = help.find(name); at != std::string::npos;
         at = help.find(name, at + fill.size())) {
      help.replace(at, name.size(), fill);
    }
  }
  return help;
}

std::string OptionLines(const Option& option) {
  std::string line = option.names[1] == '-' ? "      " : "  ";
  line += option.names;
  if (option.argument) line += std::string(" ") + option.argument;
  line += line.size() < kHelpColumn ? std::string(kHelpColumn - line.size(), ' ') : "  ";
  for (char c : HelpOf(option)) {
    line += c;
    if (c == '\n') line += std::string(kHelpColumn, ' ');
  }
  return line + "\n";
}

// The checks that need every option: the sheet's options only for a sheet,
// the pixels per inch only for a PNG, a poster only for a PDF.
void CheckDocumentOptions(const DocumentDescription& document) {
  switch (CheckDocument(document)) {
    case DocumentProblem::None:
    case DocumentProblem::DpiOutOfRange:  // refused with its value
      return;
    case DocumentProblem::PageOnHtml:
      throw UsageError{"--page does not apply to an HTML document"};
    case DocumentProblem::MarginOnHtml:
      throw UsageError{"--margin does not apply to an HTML document"};
    case DocumentProblem::OrientationOnHtml:
      throw UsageError{"--orientation does not apply to an HTML document"};
    case DocumentProblem::MarginWithoutPage:
      throw UsageError{"--margin needs --page"};
    case DocumentProblem::OrientationWithoutPage:
      throw UsageError{"--orientation needs --page"};
    case DocumentProblem::DpiNotPng:
      throw UsageError{"--dpi applies to a PNG picture only"};
    case DocumentProblem::NoRoom:
      throw UsageError{"--margin leaves no room on the page"};
    case DocumentProblem::PosterNotPdf:
      throw UsageError{"--poster applies to a PDF document only, one page per sheet"};
    case DocumentProblem::PosterWithoutPage:
      throw UsageError{"--poster needs --page, the sheet the printer takes"};
    case DocumentProblem::OverlapWithoutPoster:
      throw UsageError{"--overlap needs --poster"};
    case DocumentProblem::OverlapTooLarge:
      throw UsageError{"--overlap takes at most half of the sheet inside its margins"};
    case DocumentProblem::TooManySheets:
      throw UsageError{"--poster would take more than " + std::to_string(kMaxPosterSheets) +
                       " sheets of the --page"};
  }
}

// A document named after a picture the tool reads but does not write
// (photo.jpg) would be HTML under a picture's name: refused, unless
// --format says so. A name that is the picture or the text itself is left
// for the run to refuse in its own words.
void RefusePictureName(const MosaicRequest& request) {
  const std::string& path = request.Document.Path;
  if (path == kStandardStream || FormatForPath(path) != DocumentFormat::Html) return;
  for (const std::optional<std::string>& input : {request.PictureFile, request.TextFile}) {
    if (input && SameFile(path, *input)) return;
  }
  const std::string extension = FileExtension(path);
  if (extension.empty() || !GraphicKinds::Instance().Find(extension)) return;
  throw UsageError{"'" + path + "' names a ." + extension +
                   " picture, which the tool reads but does not write; it writes " +
                   FormatTitles() + " (" + WrittenSuffixes(false) + "), and --format " +
                   FormatName(DocumentFormat::Html) + " writes HTML under this name"};
}

// The extensions the documents are written under, and the one of a format.
bool WrittenExtension(const std::string& extension) {
  if (extension == kCompressedSvgSuffix) return true;
  for (const FormatFacts& facts : DocumentFormats()) {
    for (const std::string_view suffix : SuffixesOf(facts)) {
      if (extension == suffix) return true;
    }
  }
  return false;
}

std::string ExtensionOf(DocumentFormat format) {
  return std::string(SuffixesOf(FactsOf(format)).front());
}

// The extension of a document's name, lower case; "" for none.
std::string LowerExtension(const std::string& path) {
  std::string extension = FileExtension(path);
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return extension;
}

// The format a document's name chooses; a name without extension is HTML.
DocumentFormat FormatOfName(const std::string& path) {
  if (LowerExtension(path) == kCompressedSvgSuffix) return DocumentFormat::Svg;
  return FormatForPath(path);
}

bool IsCompressedSvg(const DocumentDescription& document) {
  return document.Format == DocumentFormat::Svg &&
         LowerExtension(document.Path) == kCompressedSvgSuffix;
}

// A document named with an extension the tool does not write (.txt, .ps)
// would be HTML under a name that says otherwise: refused, unless --format
// says what to write.
void RefuseUnwrittenName(const MosaicRequest& request, const std::string& path) {
  if (path == kStandardStream) return;
  for (const std::optional<std::string>& input : {request.PictureFile, request.TextFile}) {
    if (input && SameFile(path, *input)) return;  // the run refuses it in its own words
  }
  const std::string extension = LowerExtension(path);
  if (extension.empty() || WrittenExtension(extension)) return;
  throw UsageError{"'" + path + "' names a ." + FileExtension(path) +
                   " file, which the tool does not write; it writes " + FormatTitles() + " (" +
                   WrittenSuffixes(true) +
                   "), and --format chooses the format "
                   "whatever the name"};
}

// {name} in the document's name stands for the picture's name.
constexpr const char* kNamePattern = "{name}";

// A picture's name without its folder and its extension; standard input's
// is "stdin".
std::string PictureName(const std::string& picture) {
  if (IsStandardInput(picture)) return "stdin";
  std::string name = picture;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  const std::size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

// Standard input is the picture or the text, not both; several pictures
// make a batch, which writes into a folder or after a pattern.
void CheckPictures(Parse& p) {
  const std::vector<std::string>& pictures = p.o.Pictures;
  const std::optional<std::string>& text = p.o.Request.TextFile;
  std::size_t from_stdin = 0;
  for (const std::string& picture : pictures) from_stdin += IsStandardInput(picture);
  if (from_stdin > 0 && text && IsStandardInput(*text)) {
    throw UsageError{"standard input can be the picture or the text (-t -), not both"};
  }
  if (from_stdin > 1) throw UsageError{"standard input can be only one of the pictures"};
  const std::string& output = p.o.Request.Document.Path;
  std::error_code ec;
  p.o.Batch = !output.empty() && output != kStandardStream &&
              (output.back() == '/' || output.find(kNamePattern) != std::string::npos ||
               std::filesystem::is_directory(output, ec));
  if (pictures.size() > 1 && text && IsStandardInput(*text)) {
    throw UsageError{"a text from standard input (-t -) takes a single picture"};
  }
  if (pictures.size() > 1 && !p.o.Batch) {
    throw UsageError{
        "several pictures need -o with a folder (DIR/) or a name holding {name}, one document "
        "for each picture"};
  }
}

// A batch's document: its format from --format or the pattern's name, each
// picture's its own.
void SetBatchDocument(Parse& p) {
  DocumentDescription& document = p.o.Request.Document;
  const bool folder = document.Path.find(kNamePattern) == std::string::npos;
  if (folder) {
    document.Format = p.format.value_or(DocumentFormat::Html);
  } else {
    if (!p.format) RefuseUnwrittenName(p.o.Request, document.Path);
    document.Format = p.format ? *p.format : FormatOfName(document.Path);
    p.o.Compressed = IsCompressedSvg(document);
  }
  if (p.o.Pictures.empty()) throw UsageError{"a folder or {name} needs the pictures to name"};
  std::vector<std::string> targets;
  for (const std::string& picture : p.o.Pictures) {
    const std::string target = BatchTarget(p.o, picture);
    for (std::size_t k = 0; k < targets.size(); ++k) {
      if (targets[k] == target) {
        throw UsageError{"'" + p.o.Pictures[k] + "' and '" + picture +
                         "' would both be written to '" + target + "'"};
      }
    }
    targets.push_back(target);
  }
}
}  // namespace

std::string CliUsage() {
  std::string usage =
      "Usage: glyphquilt-cli [OPTION]... [PICTURE]...\n"
      "Writes the typographic mosaic of PICTURE (default: the built-in picture),\n"
      "or of each PICTURE given.\n\n";
  for (const Option& option : Options()) usage += OptionLines(option);
  usage += R"(
The number options take the text a box of the window would hold, kept as
typed (spaces, sign, "$" or "0x" prefix). Without --page, SVG, PDF and PNG
show the HTML document's own page at 96 pixels per inch. The document is
written beside its target and replaces it only when the run succeeds;
standard output (-, /dev/stdout) takes it through its descriptor once
whole. The tool never writes over its picture or text. Exit status: 0 on
success, 1 when the run fails (of several pictures: when any fails, the
others written), 2 for a usage error.
)";
  return usage;
}

namespace {

// Applies the arguments in their order to what p holds.
Parse ApplyArguments(const std::vector<std::string>& args, Parse p) {
  bool only_operands = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (only_operands || a.empty() || a[0] != '-' || a == "-") {
      SetPicture(p, "", a);
      continue;
    }
    if (a == "--") {
      only_operands = true;
      continue;
    }
    // The value of an option that takes one: given, or the next argument.
    const auto value_of = [&](const std::string& name, std::optional<std::string> given) {
      if (given) return *given;
      if (i + 1 < args.size()) return args[++i];
      throw UsageError{"option '" + name + "' needs a value"};
    };
    if (a[1] != '-') {
      // Short options bundle, as getopt takes them: each without a value
      // followed by the next; one that takes a value takes the rest of the
      // argument, or else the next argument ("-qo x.pdf", "-ox.pdf").
      for (std::size_t at = 1; at < a.size(); ++at) {
        const std::string name = std::string("-") + a[at];
        const Option* option = Find(name);
        if (!option) throw UsageError{"unknown option '" + (at == 1 ? a : name) + "'"};
        if (!option->argument) {
          ApplyOption(p, *option, name, "");
          continue;
        }
        std::optional<std::string> rest;
        if (at + 1 < a.size()) rest = a.substr(at + 1);
        ApplyOption(p, *option, name, value_of(name, rest));
        break;
      }
      continue;
    }
    // --name=value.
    std::string name = a;
    std::optional<std::string> inline_value;
    const std::size_t eq = a.find('=');
    if (eq != std::string::npos) {
      name = a.substr(0, eq);
      inline_value = a.substr(eq + 1);
    }
    const Option* option = Find(name);
    if (!option) throw UsageError{"unknown option '" + name + "'"};
    std::string value;
    if (option->argument) {
      value = value_of(name, inline_value);
    } else if (inline_value) {
      throw UsageError{"option '" + name + "' takes no value"};
    }
    ApplyOption(p, *option, name, value);
  }
  return p;
}

}  // namespace

CliOptions ParseCliOptions(const std::vector<std::string>& args) {
  // The preset is the starting point of the run, whatever its place among
  // the arguments: they are read once for it, then applied to it.
  Parse p;
  if (const MosaicPreset* preset = ApplyArguments(args, Parse{}).preset) {
    p.o.Request.Run = ApplyPreset(*preset, p.o.Request.Run);
    p.tone = preset->Tone.has_value();
  }
  p = ApplyArguments(args, std::move(p));
  if (p.o.Help || p.o.Version) return p.o;

  p.o.Request.ToneOfLayout = !p.tone;
  CheckPictures(p);
  DocumentDescription& document = p.o.Request.Document;
  if (p.o.Batch) {
    SetBatchDocument(p);
  } else {
    if (!p.o.Pictures.empty()) p.o.Request.PictureFile = p.o.Pictures.front();
    if (!p.format) RefusePictureName(p.o.Request);
    if (!p.format) RefuseUnwrittenName(p.o.Request, document.Path);
    document.Format = p.format ? *p.format : FormatOfName(document.Path);
    p.o.Compressed = IsCompressedSvg(document);
  }
  CheckDocumentOptions(document);
  // The tool writes the document whole, and warns of one too large for a
  // browser.
  p.o.Request.WriteWhole = true;
  p.o.Request.WarnOfLargeDocument = true;
  return p.o;
}

std::string BatchTarget(const CliOptions& options, const std::string& picture) {
  const std::string& output = options.Request.Document.Path;
  const std::string name = PictureName(picture);
  if (output.find(kNamePattern) == std::string::npos) {
    std::string folder = output;
    if (folder.back() != '/') folder += '/';
    return folder + name + "." + ExtensionOf(options.Request.Document.Format);
  }
  std::string target = output;
  for (std::size_t at = target.find(kNamePattern); at != std::string::npos;
       at = target.find(kNamePattern, at + name.size())) {
    target.replace(at, std::string_view(kNamePattern).size(), name);
  }
  return target;
}

bool IsStandardInput(const std::string& path) {
  return path == kStandardStream || NamedDescriptor(path) == 0;
}

}  // namespace gq
