// SPDX-License-Identifier: MIT
// Owners of cairo's and Pango's handles, each freeing its handle the way
// its library asks.
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <memory>

namespace gq {

template <auto Free>
struct FreeWith {
  template <typename T>
  void operator()(T* handle) const noexcept {
    Free(handle);
  }
};

using CairoPtr = std::unique_ptr<cairo_t, FreeWith<cairo_destroy>>;
using CairoSurfacePtr = std::unique_ptr<cairo_surface_t, FreeWith<cairo_surface_destroy>>;
using FontOptionsPtr = std::unique_ptr<cairo_font_options_t, FreeWith<cairo_font_options_destroy>>;
using ScaledFontPtr = std::unique_ptr<cairo_scaled_font_t, FreeWith<cairo_scaled_font_destroy>>;
using FontFacePtr = std::unique_ptr<cairo_font_face_t, FreeWith<cairo_font_face_destroy>>;
using FontDescriptionPtr =
    std::unique_ptr<PangoFontDescription, FreeWith<pango_font_description_free>>;
// A PangoFontMap, PangoContext or PangoLayout.
template <typename T>
using GObjectPtr = std::unique_ptr<T, FreeWith<g_object_unref>>;

}  // namespace gq
