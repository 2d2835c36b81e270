// SPDX-License-Identifier: MIT
#include "documents/CairoDocument.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <array>
#include <cmath>
#include <deque>
#include <exception>
#include <optional>
#include <unordered_map>
#include <vector>

#include "documents/CellText.h"
#include "documents/DocumentErrors.h"
#include "documents/FontChoice.h"
#include "glyphquilt/Version.h"
#include "platform/CodePage.h"
#include "platform/TextFile.h"

namespace gq {

namespace {

void SetSource(cairo_t* cr, RgbValue c) {
  cairo_set_source_rgb(cr, (c >> 16 & 0xFF) / 255.0, (c >> 8 & 0xFF) / 255.0, (c & 0xFF) / 255.0);
}

// Characters are shaped once, at this many pixels per em; their glyphs'
// offsets are kept per em and scaled to each cell's size.
constexpr int kShapeSize = 1000;
// FreeType sizes a font up to this many pixels per em.
constexpr std::int32_t kMaxDrawnSize = 65535;
// At most this many glyphs of one font and size go to cairo in one call.
constexpr std::size_t kBatch = 4096;

struct Glyph {
  unsigned long index;
  double x, y;  // per em, from the cell's origin on the baseline
};
// Glyphs of one font.
struct Run {
  int font;
  std::vector<Glyph> glyphs;
};
struct Shape {
  std::vector<Run> runs;
  std::string utf8;
};

[[noreturn]] void Raise(cairo_status_t status) {
  if (status == CAIRO_STATUS_NO_MEMORY) throw std::bad_alloc();
  throw EDocumentError(Format(msg::kDrawError, {cairo_status_to_string(status)}));
}

// Pango finds the glyphs of each character in the family, or in the font
// fontconfig falls back to for a character the family lacks.
class Shaper {
 public:
  explicit Shaper(const std::string& family)
      : map_(pango_cairo_font_map_new()), context_(pango_font_map_create_context(map_)) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context_, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context_, FALSE);
    layout_ = pango_layout_new(context_);
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, family.c_str());
    pango_font_description_set_absolute_size(description, kShapeSize * PANGO_SCALE);
    pango_layout_set_font_description(layout_, description);
    pango_font_description_free(description);
  }
  ~Shaper() {
    for (cairo_font_face_t* face : faces_) cairo_font_face_destroy(face);
    g_object_unref(layout_);
    g_object_unref(context_);
    g_object_unref(map_);
  }
  Shaper(const Shaper&) = delete;
  Shaper& operator=(const Shaper&) = delete;

  cairo_font_face_t* Face(int font) const { return faces_[static_cast<std::size_t>(font)]; }

  Shape Make(std::string_view utf8) {
    Shape shape;
    shape.utf8 = std::string(utf8);
    // A control character shows nothing in a browser.
    if (utf8.empty() ||
        (utf8.size() == 1 && (static_cast<unsigned char>(utf8[0]) < 0x20 || utf8[0] == 0x7F))) {
      return shape;
    }
    pango_layout_set_text(layout_, utf8.data(), static_cast<int>(utf8.size()));
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout_, 0);
    if (!line) return shape;
    const double em = double{kShapeSize} * PANGO_SCALE;
    double x = 0;
    for (GSList* l = line->runs; l; l = l->next) {
      const auto* item = static_cast<const PangoGlyphItem*>(l->data);
      Run run{FontIndex(item->item->analysis.font), {}};
      for (int i = 0; i < item->glyphs->num_glyphs; ++i) {
        const PangoGlyphInfo& info = item->glyphs->glyphs[i];
        // Unknown glyphs would be drawn by Pango itself as boxes; empty
        // ones are nothing to draw.
        if (run.font >= 0 && !(info.glyph & PANGO_GLYPH_UNKNOWN_FLAG) &&
            info.glyph != PANGO_GLYPH_EMPTY) {
          run.glyphs.push_back(
              {info.glyph, (x + info.geometry.x_offset) / em, info.geometry.y_offset / em});
        }
        x += info.geometry.width;
      }
      if (!run.glyphs.empty()) shape.runs.push_back(std::move(run));
    }
    return shape;
  }

 private:
  int FontIndex(PangoFont* font) {
    if (!font || !PANGO_IS_CAIRO_FONT(font)) return -1;
    cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font));
    if (!scaled || cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS) return -1;
    cairo_font_face_t* face = cairo_scaled_font_get_font_face(scaled);
    for (std::size_t i = 0; i < faces_.size(); ++i) {
      if (faces_[i] == face) return static_cast<int>(i);
    }
    faces_.push_back(cairo_font_face_reference(face));
    return static_cast<int>(faces_.size() - 1);
  }

  PangoFontMap* map_;
  PangoContext* context_;
  PangoLayout* layout_ = nullptr;
  std::vector<cairo_font_face_t*> faces_;
};

}  // namespace

struct CairoDocument::Impl {
  Impl(std::string path_, Kind kind_, const DocumentDescription& document_, WarningHandler warning_)
      : path(std::move(path_)),
        kind(kind_),
        document(document_),
        page(PageOptionsOf(document_)),
        dpi(DpiOf(document_)),
        warning(std::move(warning_)) {}

  std::string path;
  Kind kind;
  DocumentDescription document;
  PageOptions page;
  int dpi;
  WarningHandler warning;

  MosaicSettings settings;
  FontChoice font;
  std::optional<CellText> text;
  std::unique_ptr<Shaper> shaper;
  std::array<LineBox, 512> boxes{};
  std::array<int, 256> byte_shapes{};
  std::unordered_map<std::string, int> long_shapes;
  std::deque<Shape> shapes;

  TextFileWriter out;
  std::exception_ptr write_error;
  bool aborted = false;
  bool grid = false;
  PagePixels own;
  bool clipped = false;

  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  cairo_font_options_t* options = nullptr;
  std::unordered_map<std::uint64_t, cairo_scaled_font_t*> fonts;
  std::uint64_t last_key = ~std::uint64_t{0};
  cairo_scaled_font_t* last_font = nullptr;

  // The glyphs waiting for one call, all of batch_font and batch_colour;
  // source_colour is the colour cairo draws in.
  cairo_scaled_font_t* batch_font = nullptr;
  std::int32_t batch_colour = kOwnColour;
  std::int32_t source_colour = kOwnColour;
  // The page's colour and the letters' where a cell has none of its own.
  RgbValue page_colour = 0xFFFFFF;
  RgbValue letters = 0x000000;
  std::vector<cairo_glyph_t> glyphs;
  std::vector<cairo_text_cluster_t> clusters;
  std::string utf8;

  ~Impl() {
    aborted = true;
    Release();
  }

  static cairo_status_t WriteToFile(void* closure, const unsigned char* data, unsigned int length) {
    auto* self = static_cast<Impl*>(closure);
    if (self->aborted || self->write_error) return CAIRO_STATUS_WRITE_ERROR;
    try {
      self->out.Write(std::string_view(reinterpret_cast<const char*>(data), length));
    } catch (...) {
      self->write_error = std::current_exception();
      return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
  }

  void Release() noexcept {
    glyphs.clear();
    clusters.clear();
    utf8.clear();
    batch_font = nullptr;
    batch_colour = source_colour = kOwnColour;
    last_font = nullptr;
    last_key = ~std::uint64_t{0};
    if (cr) cairo_destroy(cr);
    cr = nullptr;
    for (auto& [key, scaled] : fonts) cairo_scaled_font_destroy(scaled);
    fonts.clear();
    if (options) cairo_font_options_destroy(options);
    options = nullptr;
    if (surface) cairo_surface_destroy(surface);
    surface = nullptr;
  }

  LineBox BoxFor(std::int32_t size) const {
    return size < static_cast<std::int32_t>(boxes.size()) ? boxes[static_cast<std::size_t>(size)]
                                                          : LineBoxFor(font.metrics, size);
  }

  const Shape& ShapeOf(std::string_view glyph) {
    int* index;
    if (glyph.size() == 1) {
      index = &byte_shapes[static_cast<unsigned char>(glyph[0])];
    } else {
      index = &long_shapes.try_emplace(std::string(glyph), -1).first->second;
    }
    if (*index < 0) {
      shapes.push_back(shaper->Make(text->Utf8(glyph)));
      *index = static_cast<int>(shapes.size() - 1);
    }
    return shapes[static_cast<std::size_t>(*index)];
  }

  cairo_scaled_font_t* ScaledFont(int face, std::int32_t size) {
    const std::uint64_t key = std::uint64_t(std::uint32_t(face)) << 32 | std::uint32_t(size);
    if (key == last_key) return last_font;
    auto [it, added] = fonts.try_emplace(key, nullptr);
    if (added) {
      cairo_matrix_t font_matrix, ctm;
      cairo_matrix_init_scale(&font_matrix, size, size);
      cairo_get_matrix(cr, &ctm);
      it->second = cairo_scaled_font_create(shaper->Face(face), &font_matrix, &ctm, options);
    }
    last_key = key;
    last_font = it->second;
    return last_font;
  }

  // Like the browser's window, the page shows nothing left of or above its
  // corner, nor beyond its own size. cairo's PDF surface keeps a copy of the
  // clip with every operation until it writes the page, so the clip is set
  // only once a cell reaches beyond the page, which few settings make.
  void ClipToOwnPage() {
    Flush();
    cairo_rectangle(cr, 0, 0, static_cast<double>(own.width), static_cast<double>(own.height));
    cairo_clip(cr);
    clipped = true;
  }

  void Put(const Cell& cell);

  void Flush() {
    if (glyphs.empty()) return;
    if (batch_colour != source_colour) {
      SetSource(cr, batch_colour < 0 ? letters : static_cast<RgbValue>(batch_colour));
      source_colour = batch_colour;
    }
    cairo_set_scaled_font(cr, batch_font);
    if (kind == Kind::Pdf) {
      cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(),
                             static_cast<int>(glyphs.size()), clusters.data(),
                             static_cast<int>(clusters.size()), cairo_text_cluster_flags_t{});
    } else {
      cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
    }
    glyphs.clear();
    clusters.clear();
    utf8.clear();
  }
};

CairoDocument::CairoDocument(std::string path, Kind kind, const DocumentDescription& document,
                             WarningHandler warning)
    : impl_(std::make_unique<Impl>(std::move(path), kind, document, std::move(warning))) {}

CairoDocument::~CairoDocument() = default;

void CairoDocument::Begin(const MosaicSettings& settings) {
  Impl& d = *impl_;
  d.aborted = true;
  d.Release();
  d.settings = settings;
  d.font = ChooseFont(d.document.FontName);
  if (d.font.substituted && d.warning) d.warning(SubstitutionWarning(d.font));
  d.text.emplace(settings);
  d.shaper = std::make_unique<Shaper>(d.font.family);
  for (std::size_t size = 0; size < d.boxes.size(); ++size) {
    d.boxes[size] = LineBoxFor(d.font.metrics, static_cast<std::int32_t>(size));
  }
  d.byte_shapes.fill(-1);
  d.long_shapes.clear();
  d.shapes.clear();
  d.write_error = nullptr;
  d.aborted = false;
  d.grid = false;
  d.clipped = false;
  d.page_colour = d.document.Background.value_or(0xFFFFFF);
  d.letters = d.document.Foreground.value_or(0x000000);
  // The PNG is created once its size is known to be sane.
  if (d.kind == Kind::Pdf) d.out.Create(d.path);
}

void CairoDocument::Grid(std::int32_t columns, std::int32_t rows) {
  Impl& d = *impl_;
  d.grid = true;
  const PagePixels own = OwnPageSize(d.settings, columns, rows, d.font.metrics);
  const PageLayout layout = LayOutPage(own, d.page);
  if (d.kind == Kind::Png) {
    const double per_pt = d.dpi / kPtPerInch;
    const auto side = [&](double pt) {
      return std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(pt * per_pt - 1e-6)));
    };
    const std::int64_t w = side(layout.width_pt), h = side(layout.height_pt);
    if (w > kMaxPngSide || h > kMaxPngSide || w * h > kMaxPngPixels) {
      throw EDocumentError(Format(
          msg::kImageTooLarge, {std::to_string(w), std::to_string(h), std::to_string(kMaxPngSide),
                                std::to_string(kMaxPngPixels)}));
    }
    d.out.Create(d.path);
    d.surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(w), static_cast<int>(h));
    if (cairo_surface_status(d.surface) != CAIRO_STATUS_SUCCESS) {
      Raise(cairo_surface_status(d.surface));
    }
    d.cr = cairo_create(d.surface);
    SetSource(d.cr, d.page_colour);
    cairo_paint(d.cr);
    cairo_scale(d.cr, per_pt, per_pt);
  } else {
    d.surface = cairo_pdf_surface_create_for_stream(&Impl::WriteToFile, &d, layout.width_pt,
                                                    layout.height_pt);
    const std::string title = DocumentTitle(d.settings, d.document);
    const std::string creator = std::string("Glyphquilt Generator ") + kProgramVersion;
    cairo_pdf_surface_set_metadata(d.surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
    cairo_pdf_surface_set_metadata(d.surface, CAIRO_PDF_METADATA_CREATOR, creator.c_str());
    d.cr = cairo_create(d.surface);
  }
  cairo_translate(d.cr, layout.left_pt, layout.top_pt);
  cairo_scale(d.cr, layout.scale, layout.scale);
  d.own = own;
  if (d.kind == Kind::Pdf) {
    // The white page first: cairo's PDF surface adds the extents of every
    // operation to one region before it writes the page, which costs as much
    // as the region has rectangles unless the first operation already
    // covers them all.
    SetSource(d.cr, d.page_colour);
    cairo_paint(d.cr);
  }
  SetSource(d.cr, d.letters);
  d.options = cairo_font_options_create();
  cairo_surface_get_font_options(d.surface, d.options);
  cairo_font_options_set_hint_metrics(d.options, CAIRO_HINT_METRICS_OFF);
}

void CairoDocument::PutRow(std::span<const Cell> cells) {
  for (const Cell& cell : cells) impl_->Put(cell);
}

void CairoDocument::Impl::Put(const Cell& cell) {
  Impl& d = *this;
  std::int32_t size = BrowserFontSize(cell.font_size);
  if (size == 0 || !d.cr) return;
  size = std::min(size, kMaxDrawnSize);
  const Shape& shape = d.ShapeOf(cell.glyph);
  const LineBox box = d.BoxFor(size);
  if (!d.clipped &&
      (cell.left < 0 || cell.top < 0 || cell.top + box.height > d.own.height ||
       cell.left + static_cast<std::int64_t>(size * double(d.font.metrics.max_advance)) >
           d.own.width)) {
    d.ClipToOwnPage();
  }
  const double x = static_cast<double>(cell.left);
  const double y = static_cast<double>(cell.top) + box.baseline_halves / 2.0;
  const std::int32_t colour = cell.colour < 0 ? kOwnColour : cell.colour;
  bool first = true;
  for (const Run& run : shape.runs) {
    cairo_scaled_font_t* font = d.ScaledFont(run.font, size);
    if (font != d.batch_font || colour != d.batch_colour || d.glyphs.size() >= kBatch) {
      d.Flush();
      d.batch_font = font;
      d.batch_colour = colour;
    }
    for (const Glyph& g : run.glyphs) d.glyphs.push_back({g.index, x + g.x * size, y + g.y * size});
    if (d.kind == Kind::Pdf) {
      // The cell's text goes with its first run of glyphs.
      const int bytes = first ? static_cast<int>(shape.utf8.size()) : 0;
      d.clusters.push_back({bytes, static_cast<int>(run.glyphs.size())});
      if (first) d.utf8 += shape.utf8;
    }
    first = false;
  }
}

void CairoDocument::End() {
  Impl& d = *impl_;
  if (!d.grid) Grid(0, 0);
  d.Flush();
  cairo_status_t status = cairo_status(d.cr);
  cairo_destroy(d.cr);
  d.cr = nullptr;
  if (d.kind == Kind::Pdf) {
    cairo_surface_finish(d.surface);
  } else if (status == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(d.surface);
    status = cairo_surface_write_to_png_stream(d.surface, &Impl::WriteToFile, &d);
  }
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(d.surface);
  d.Release();
  if (d.write_error) std::rethrow_exception(d.write_error);
  if (status != CAIRO_STATUS_SUCCESS) Raise(status);
  d.out.Close();
}

void CairoDocument::Abandon() noexcept {
  Impl& d = *impl_;
  d.aborted = true;
  d.out.CloseQuietly();
  d.Release();
}

}  // namespace gq
