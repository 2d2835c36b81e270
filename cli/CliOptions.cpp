// SPDX-License-Identifier: MIT
#include "cli/CliOptions.h"

#include "engine/PageColours.h"
#include "platform/CodePage.h"

namespace gq {

namespace {
constexpr int kMaxDpi = 9600;
}  // namespace

const char* CliUsage() {
  return R"(Usage: glyphquilt-cli [OPTION]... [PICTURE]
Writes the typographic mosaic of PICTURE (default: the built-in picture).

  -p, --picture FILE     the picture (same as PICTURE)
  -t, --text FILE        the text (default: the built-in text; - reads standard input)
  -o, --output FILE      the document to write (default: output.htm; - writes standard
                         output); the extension chooses the format: .htm or .html, .svg,
                         .pdf, .png
      --format FORMAT    html, svg, pdf or png, whatever the extension
      --page SIZE        A0 to A5, letter, legal, tabloid or WxH (420x297mm, 11inx17in):
                         the mosaic scaled to fit the sheet and centred (SVG, PDF, PNG)
      --margin LEN       margin on the sheet, with mm, cm, in or pt (default 10mm)
      --orientation MODE auto, portrait or landscape (default auto: the larger mosaic)
      --dpi N            pixels per inch of a PNG (default 96, with --page 300)
      --levels TEXT      Different Font Sizes (default 12)
      --min-size TEXT    Minimum Font Size (default 3)
      --max-size TEXT    Maximum Font Size (default 15)
      --base-extra TEXT  Additional Base Font Size (default 0)
      --random-extra TEXT  Additional Random Font Size (default 0)
      --grid-size TEXT   Mosaic Grid Size (default 6)
      --font NAME        font of the document (default Verdana)
      --case MODE        none, upper or lower (default none)
      --skip-spaces      ignore space characters
      --colour, --color  each character in the colour of its pixel (the size still
                         follows its gray value)
      --invert           the light pixels get the large characters, the darkest none
      --background COLOUR  the colour of the page: #rgb, #rrggbb or a basic CSS
                         colour name (black, white, gray, navy, ...)
      --foreground COLOUR  the colour of the letters (--colour wins over it)
      --join-lines       a space where the text passes from one line to the next
      --unicode          read the text as Unicode (UTF-8, or UTF-16 with its byte-order
                         mark) and keep every character, one grapheme cluster per cell;
                         without it, what Windows-1252 lacks becomes '?'
      --width N          scale the picture to N pixels (= cells) across
      --height N         scale the picture to N pixels down; with --width, the
                         picture fits inside both, keeping its proportions
      --open             open the document on the desktop afterwards
      --strict           fail, writing nothing, where a warning would be given
                         (pixel data cut short, a damaged JPEG, no pixels)
  -q, --quiet            no progress display
  -h, --help             show this help
      --version          show the version

The number options take the text a box of the window would hold, kept as
typed (spaces, sign, "$" or "0x" prefix). Without --page, SVG, PDF and PNG
show the HTML document's own page at 96 pixels per inch. The document is
written beside its target and replaces it only when the run succeeds; the
tool never writes over its picture or text. Exit status: 0 on success, 1
when the run fails, 2 for a usage error.
)";
}

namespace {

// A count of cells across or down: a decimal number from 1 to 65535.
std::int32_t CellCount(const std::string& option, const std::string& text) {
  std::int32_t n = 0;
  bool ok = !text.empty() && text.size() <= 5;
  for (char c : text) {
    ok = ok && c >= '0' && c <= '9';
    if (ok) n = n * 10 + (c - '0');
  }
  if (!ok || n < 1 || n > 65535) {
    throw UsageError{option + " takes a number of pixels from 1 to 65535, not '" + text + "'"};
  }
  return n;
}

}  // namespace

CliOptions ParseCliOptions(const std::vector<std::string>& args) {
  CliOptions o;
  struct Setting {
    const char* name;
    std::string* target;
  };
  const Setting settings[] = {
      {"--levels", &o.Job.Texts.Levels},
      {"--min-size", &o.Job.Texts.MinSize},
      {"--max-size", &o.Job.Texts.MaxSize},
      {"--base-extra", &o.Job.Texts.BaseExtra},
      {"--random-extra", &o.Job.Texts.RandomExtra},
      {"--grid-size", &o.Job.Texts.GridSize},
  };
  std::optional<DocumentFormat> format;
  std::string font = o.Job.FontName;
  bool page = false, margin = false, orientation = false;
  bool only_operands = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string name = a;
    std::optional<std::string> inline_value;
    if (!only_operands && a.rfind("--", 0) == 0) {
      auto eq = a.find('=');
      if (eq != std::string::npos) {
        name = a.substr(0, eq);
        inline_value = a.substr(eq + 1);
      }
    }
    auto value = [&]() -> std::string {
      if (inline_value) return *inline_value;
      if (i + 1 >= args.size()) throw UsageError{"option '" + name + "' needs a value"};
      return args[++i];
    };
    auto flag = [&]() {
      if (inline_value) throw UsageError{"option '" + name + "' takes no value"};
    };

    if (only_operands || a.empty() || a[0] != '-' || a == "-") {
      if (o.Picture) throw UsageError{"only one picture may be given"};
      o.Picture = a;
      continue;
    }
    if (a == "--") {
      only_operands = true;
      continue;
    }
    bool matched = false;
    for (const Setting& s : settings) {
      if (name == s.name) {
        *s.target = Utf8ToCp1252(value());
        matched = true;
      }
    }
    if (matched) continue;
    if (name == "-p" || name == "--picture") {
      if (o.Picture) throw UsageError{"only one picture may be given"};
      o.Picture = value();
    } else if (name == "-t" || name == "--text") {
      o.Text = value();
    } else if (name == "-o" || name == "--output") {
      o.Job.OutputPath = value();
    } else if (name == "--format") {
      const std::string f = value();
      format = ParseDocumentFormat(f);
      if (!format) throw UsageError{"--format takes html, svg, pdf or png, not '" + f + "'"};
    } else if (name == "--page") {
      const std::string p = value();
      o.Document.page.page = ParsePageSize(p);
      if (!o.Document.page.page) {
        throw UsageError{
            "--page takes A0 to A5, letter, legal, tabloid or WxH with mm, cm, in "
            "or pt, not '" +
            p + "'"};
      }
      page = true;
    } else if (name == "--margin") {
      const std::string m = value();
      const auto length = ParseLength(m);
      if (!length)
        throw UsageError{"--margin takes a length with mm, cm, in or pt, not '" + m + "'"};
      o.Document.page.margin_pt = *length;
      margin = true;
    } else if (name == "--orientation") {
      const std::string m = value();
      const auto mode = ParseOrientation(m);
      if (!mode) {
        throw UsageError{"--orientation takes auto, portrait or landscape, not '" + m + "'"};
      }
      o.Document.page.orientation = *mode;
      orientation = true;
    } else if (name == "--dpi") {
      const std::string d = value();
      int dpi = 0;
      for (char c : d) {
        if (c < '0' || c > '9' || dpi > kMaxDpi) {
          dpi = 0;
          break;
        }
        dpi = dpi * 10 + (c - '0');
      }
      if (dpi < 1 || dpi > kMaxDpi) {
        throw UsageError{"--dpi takes a whole number from 1 to " + std::to_string(kMaxDpi) +
                         ", not '" + d + "'"};
      }
      o.Document.dpi = dpi;
    } else if (name == "--font") {
      font = value();
    } else if (name == "--case") {
      std::string m = value();
      if (m == "none") {
        o.Job.Case = CaseMode::None;
      } else if (m == "upper") {
        o.Job.Case = CaseMode::Upper;
      } else if (m == "lower") {
        o.Job.Case = CaseMode::Lower;
      } else {
        throw UsageError{"--case takes none, upper or lower, not '" + m + "'"};
      }
    } else if (name == "--width" || name == "--height") {
      const std::string text = value();
      (name == "--width" ? o.Width : o.Height) = CellCount(name, text);
    } else if (name == "--skip-spaces") {
      flag();
      o.Job.SkipSpaces = true;
    } else if (name == "--colour" || name == "--color") {
      flag();
      o.Job.Colour = true;
    } else if (name == "--invert") {
      flag();
      o.Job.Invert = true;
    } else if (name == "--join-lines") {
      flag();
      o.Job.JoinLines = true;
    } else if (name == "--background" || name == "--foreground") {
      const std::string c = value();
      const auto colour = ParseColour(c);
      if (!colour) {
        throw UsageError{name +
                         " takes #rgb, #rrggbb or a basic colour name (black, white, gray, "
                         "red, navy, ...), not '" +
                         c + "'"};
      }
      (name == "--background" ? o.Job.Background : o.Job.Foreground) = *colour;
    } else if (name == "--unicode") {
      flag();
      o.Job.Unicode = true;
    } else if (name == "--strict") {
      flag();
      o.Strict = true;
    } else if (name == "--open") {
      flag();
      o.Open = true;
    } else if (name == "-q" || name == "--quiet") {
      flag();
      o.Quiet = true;
    } else if (name == "-h" || name == "--help") {
      flag();
      o.Help = true;
    } else if (name == "--version") {
      flag();
      o.Version = true;
    } else {
      throw UsageError{"unknown option '" + name + "'"};
    }
  }

  o.Job.FontName = o.Job.Unicode ? font : Utf8ToCp1252(font);

  // The options of the sheet and of the picture only where they apply.
  o.Document.format = format ? *format : FormatForPath(o.Job.OutputPath);
  if (o.Document.format == DocumentFormat::Html && (page || margin || orientation)) {
    throw UsageError{std::string(page     ? "--page"
                                 : margin ? "--margin"
                                          : "--orientation") +
                     " does not apply to an HTML document"};
  }
  if (!page && (margin || orientation)) {
    throw UsageError{std::string(margin ? "--margin" : "--orientation") + " needs --page"};
  }
  if (o.Document.dpi && o.Document.format != DocumentFormat::Png) {
    throw UsageError{"--dpi applies to a PNG picture only"};
  }
  if (page && !MarginFits(*o.Document.page.page, o.Document.page.margin_pt)) {
    throw UsageError{"--margin leaves no room on the page"};
  }
  return o;
}

}  // namespace gq
