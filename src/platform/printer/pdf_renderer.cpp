// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/printer/pdf_renderer.hpp"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <new>
#include <tuple>

#include "platform/cp437.hpp"
#include "platform/printer/printer_routines.hpp"

namespace talvorn::platform {

namespace {

// Lays out code page 437 text on pages and produces a PDF in memory, with Pango shaping the text
// and cairo drawing it. write splits its input at line ends and hands each run to draw_segment,
// which starts a page if needed and passes the run to draw_text or draw_line_draw; both work at x
// and y and move x on. Page breaks are held back until the next write, so state counts them and
// finish drops them. FontKey identifies a font by the size asked for, before any landscape
// scaling. finish comes last and hands the document over.
struct FontKey {
    std::string family;
    double size = 10;
    std::uint32_t style = kFontRegular;
    friend bool operator<(const FontKey& a, const FontKey& b) {
        return std::tie(a.family, a.size, a.style) < std::tie(b.family, b.size, b.style);
    }
};

struct FontMetrics {
    double cell = 6;   // advance of "0": the column width
    double space = 6;  // advance of a space
};

// cairo takes colour components from 0 to 1.
void set_source(cairo_t* cr, Rgb colour) {
    cairo_set_source_rgb(cr, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0);
}

// cairo calls this from C code, which an exception must not cross, so running out of memory
// becomes a write error that ok() later finds.
cairo_status_t append_to_string(void* closure, const unsigned char* data, unsigned int length) {
    try {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    } catch (const std::bad_alloc&) {
        return CAIRO_STATUS_WRITE_ERROR;
    }
}

PangoFontDescription* describe(const FontKey& key, double scale) {
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, key.family.c_str());
    // Pango sizes are whole numbers in units of 1/PANGO_SCALE point: 10 points at scale 1 is 10 *
    // 1024 = 10240.
    pango_font_description_set_size(description, static_cast<int>(key.size * scale * PANGO_SCALE));
    pango_font_description_set_style(
        description, (key.style & kFontItalic) != 0 ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_font_description_set_weight(
        description, (key.style & kFontBold) != 0 ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    return description;
}

}  // namespace

struct PdfRenderer::Impl {
    PaperSize page;
    // The surface appends here by address, so an Impl must stay where it is, and the surface must
    // be destroyed before this string.
    std::string pdf;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    PangoContext* context = nullptr;
    PangoLayout* layout = nullptr;
    PangoAttrList* underline = nullptr;

    FontKey text_font{"Liberation Mono", 10, kFontRegular};
    PangoFontDescription* text_description = nullptr;
    // Line-draw runs use these as well, so frames line up with the text columns.
    FontMetrics text_metrics;
    std::map<FontKey, FontMetrics> metrics_cache;

    bool line_draw = false;
    FontKey line_draw_font{"Liberation Mono", 10, kFontRegular};
    PangoFontDescription* line_draw_description = nullptr;

    Rgb foreground = kBlack;
    Rgb background = kWhite;

    double x = 0;            // from the left margin
    double y = 0;            // top of the current line, from the top margin
    double line_height = 0;  // tallest run on the current line; 0 while it is empty
    int shown_pages = 0;
    int pending_breaks = 0;

    Impl(PaperSize size, std::string_view title);
    ~Impl();

    double printable_width() const { return page.width - kMarginLeft - kMarginRight; }
    double printable_height() const { return page.height - kMarginTop - kMarginBottom; }
    double current_size() const { return line_draw ? line_draw_font.size : text_font.size; }
    bool landscape() const { return page.width > page.height; }
    // How large a point of the size asked prints, and the pitch of a line of the current font.
    double scale() const { return landscape() ? kLandscapeScale : 1.0; }
    double pitch() const {
        return (landscape() ? kLandscapeLineSpacing : kLineSpacing) * scale() * current_size();
    }

    void clip();
    void show_page();
    void flush_breaks();
    bool overflowing() const;
    void end_line();
    void draw_segment(std::string_view bytes);
    void draw_text(std::string_view bytes, double pitch);
    void draw_line_draw(std::string_view bytes, double pitch);
    void fill_background(double width, double pitch);
    double measure(const std::string& utf8, double* height);
    void use_text_font(const FontKey& key);
};

PdfRenderer::Impl::Impl(PaperSize size, std::string_view title) : page(size) {
    surface = cairo_pdf_surface_create_for_stream(append_to_string, &pdf, page.width, page.height);
    const std::string utf8_title = cp437_to_utf8(title);
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, utf8_title.c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "Talvorn");
    cr = cairo_create(surface);

    context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    // Points are the PDF's units: at 72 dpi a 10-point font is 10 units high, not 13.3.
    pango_cairo_context_set_resolution(context, 72);
    // Rounded glyph positions would make each run a little wider or narrower: columns drift.
    pango_context_set_round_glyph_positions(context, FALSE);
    // Hinting fits glyphs and advances to a pixel grid, which a PDF does not have; it would shift
    // the measured widths.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_cairo_update_context(cr, context);
    layout = pango_layout_new(context);

    underline = pango_attr_list_new();
    pango_attr_list_insert(underline, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));

    use_text_font(text_font);
    line_draw_description = describe(line_draw_font, scale());
    clip();
}

PdfRenderer::Impl::~Impl() {
    pango_font_description_free(line_draw_description);
    pango_font_description_free(text_description);
    pango_attr_list_unref(underline);
    g_object_unref(layout);
    g_object_unref(context);
    // The drawing context goes before its surface, and both go while pdf still exists, as the
    // surface may write to it until then.
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void PdfRenderer::Impl::clip() {
    // A clip can only shrink, so the old one is reset first. Long lines are cut at the right
    // margin.
    cairo_reset_clip(cr);
    cairo_rectangle(cr, 0, 0, page.width - kMarginRight, page.height);
    cairo_clip(cr);
}

void PdfRenderer::Impl::show_page() {
    cairo_show_page(cr);
    ++shown_pages;
    x = 0;
    y = 0;
    line_height = 0;
    clip();
}

void PdfRenderer::Impl::flush_breaks() {
    // Two breaks in a row give a blank sheet: the first ends the current page, the second an empty
    // one.
    for (; pending_breaks > 0; --pending_breaks) {
        show_page();
    }
}

// True only at the start of a line, as a line already begun stays on its page, and not at y = 0,
// where a font taller than the page would push out a blank page first. With a pitch of 12 and 700
// printable, y = 684 still fits (696) and y = 696 does not (708).
bool PdfRenderer::Impl::overflowing() const {
    return line_height == 0 && y > 0 && y + pitch() > printable_height();
}

void PdfRenderer::Impl::end_line() {
    y += line_height > 0 ? line_height : pitch();
    x = 0;
    line_height = 0;
}

// Leaves the text in the layout, so the caller can show it right after; font and attributes must
// be set before the call.
double PdfRenderer::Impl::measure(const std::string& utf8, double* height) {
    pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    if (height != nullptr) {
        *height = static_cast<double>(logical.height) / PANGO_SCALE;
    }
    return static_cast<double>(logical.width) / PANGO_SCALE;
}

void PdfRenderer::Impl::use_text_font(const FontKey& key) {
    text_font = key;
    pango_font_description_free(text_description);
    text_description = describe(key, scale());
    // The page, and with it scale(), is fixed once the Impl is built, so the key alone identifies
    // the metrics. A hit leaves the layout's font alone; the drawing methods set it themselves.
    if (auto known = metrics_cache.find(key); known != metrics_cache.end()) {
        text_metrics = known->second;
        return;
    }
    pango_layout_set_font_description(layout, text_description);
    pango_layout_set_attributes(layout, nullptr);
    text_metrics.cell = measure("0", nullptr);
    text_metrics.space = measure(" ", nullptr);
    metrics_cache.emplace(key, text_metrics);
}

void PdfRenderer::Impl::fill_background(double width, double pitch) {
    if (background == kWhite || width <= 0) {
        return;
    }
    set_source(cr, background);
    cairo_rectangle(cr, kMarginLeft + x, kMarginTop + y, width, pitch);
    cairo_fill(cr);
}

void PdfRenderer::Impl::draw_segment(std::string_view bytes) {
    if (bytes.empty()) {
        return;
    }
    // The page turns here, when there is something to draw, so a line end at the foot of the last
    // page adds no blank sheet.
    if (overflowing()) {
        show_page();
    }
    const double pitch = this->pitch();
    // A non-zero height also marks the line as begun, which keeps overflowing() false until
    // end_line.
    line_height = std::max(line_height, pitch);
    if (line_draw) {
        draw_line_draw(bytes, pitch);
    } else {
        draw_text(bytes, pitch);
    }
}

void PdfRenderer::Impl::draw_text(std::string_view bytes, double pitch) {
    // Trailing blanks cost a layout of up to 500 characters and show nothing: count them.
    const auto last = bytes.find_last_not_of(' ');
    const std::string_view shown =
        last == std::string_view::npos ? std::string_view{} : bytes.substr(0, last + 1);
    // "AB   " has 3 trailing blanks; with a space 6 wide they add 18 to x and are covered by the
    // background.
    const double blanks = static_cast<double>(bytes.size() - shown.size()) * text_metrics.space;
    double width = 0;
    // A run that starts beyond the right margin would be clipped anyway, so it is not laid out;
    // the else branch moves x on by an estimate of one cell per character. A run of blanks alone
    // takes that branch with a text width of 0.
    if (!shown.empty() && x < printable_width()) {
        pango_layout_set_font_description(layout, text_description);
        pango_layout_set_attributes(layout,
                                    (text_font.style & kFontUnderline) != 0 ? underline : nullptr);
        double height = 0;
        width = measure(cp437_to_utf8(shown), &height);
        fill_background(width + blanks, pitch);
        set_source(cr, foreground);
        cairo_move_to(cr, kMarginLeft + x, kMarginTop + y + (pitch - height) / 2);
        pango_cairo_show_layout(cr, layout);
    } else {
        width = static_cast<double>(shown.size()) * text_metrics.cell;
        fill_background(width + blanks, pitch);
    }
    x += width + blanks;
}

void PdfRenderer::Impl::draw_line_draw(std::string_view bytes, double pitch) {
    // One text-font cell per character, the full line pitch high: frames join both ways.
    const double width = static_cast<double>(bytes.size()) * text_metrics.cell;
    fill_background(width, pitch);
    if (x < printable_width()) {
        pango_layout_set_font_description(layout, line_draw_description);
        pango_layout_set_attributes(layout, nullptr);
        double height = 0;
        const double natural = measure(cp437_to_utf8(bytes), &height);
        // Both are divisors in the scaling: glyphs 55 wide and 10 high stretch by 60 / 55 and 12 /
        // 10 to fill 60 by 12. The save and restore keep the stretch from later runs.
        if (natural > 0 && height > 0) {
            cairo_save(cr);
            cairo_translate(cr, kMarginLeft + x, kMarginTop + y);
            cairo_scale(cr, width / natural, pitch / height);
            set_source(cr, foreground);
            cairo_move_to(cr, 0, 0);
            pango_cairo_show_layout(cr, layout);
            cairo_restore(cr);
        }
    }
    x += width;
}

PdfRenderer::PdfRenderer(PaperSize page, std::string_view title)
    : impl_(std::make_unique<Impl>(page, title)) {}

PdfRenderer::~PdfRenderer() = default;

bool PdfRenderer::ok() const {
    // cairo keeps an error in the object once it has occurred, so one look at the end covers the
    // calls before it.
    return cairo_status(impl_->cr) == CAIRO_STATUS_SUCCESS &&
           cairo_surface_status(impl_->surface) == CAIRO_STATUS_SUCCESS;
}

void PdfRenderer::set_text_font(const std::string& family, double size, std::uint32_t style) {
    impl_->line_draw = false;
    const FontKey key{family, size, style};
    if (key.family != impl_->text_font.family || key.size != impl_->text_font.size ||
        key.style != impl_->text_font.style) {
        impl_->use_text_font(key);
    }
}

void PdfRenderer::set_line_draw_font(const std::string& family, double size) {
    // text_font and its metrics stay, so the column width does not change, and a later
    // set_text_font with the same font has nothing to reload.
    impl_->line_draw = true;
    if (family != impl_->line_draw_font.family || size != impl_->line_draw_font.size) {
        impl_->line_draw_font = FontKey{family, size, kFontRegular};
        pango_font_description_free(impl_->line_draw_description);
        impl_->line_draw_description = describe(impl_->line_draw_font, impl_->scale());
    }
}

void PdfRenderer::set_text_colour(Rgb colour) {
    impl_->foreground = colour;
}

void PdfRenderer::set_background_colour(Rgb colour) {
    impl_->background = colour;
}

void PdfRenderer::write(std::string_view bytes) {
    impl_->flush_breaks();
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // For "A\r\nB", i = 1 draws "A", sees the LF next, ends the line and skips to it, so start
        // becomes 3. A CR with no LF after it is dropped without ending the line; if its LF opens
        // the next write, the line ends there, once.
        if (bytes[i] != '\r' && bytes[i] != '\n') {
            continue;
        }
        impl_->draw_segment(bytes.substr(start, i - start));
        if (bytes[i] == '\n' || (i + 1 < bytes.size() && bytes[i + 1] == '\n')) {
            impl_->end_line();
            i += bytes[i] == '\r' ? 1 : 0;
        }
        start = i + 1;
    }
    impl_->draw_segment(bytes.substr(start));
}

void PdfRenderer::new_page() {
    ++impl_->pending_breaks;
}

PageState PdfRenderer::state() const {
    const Impl& d = *impl_;
    PageState state;
    state.page_width = d.page.width;
    state.page_height = d.page.height;
    state.font_size = d.current_size();
    const double pitch = d.pitch();
    state.lines_per_page = std::max(1, static_cast<int>(d.printable_height() / pitch));
    state.columns_per_line =
        d.text_metrics.cell > 0 ? static_cast<int>(d.printable_width() / d.text_metrics.cell) : 0;
    state.page = d.shown_pages + d.pending_breaks + 1;
    // Tells where the next text will land without turning a page. Pending breaks come first,
    // because y still belongs to the page before them; then comes the overflow that draw_segment
    // would act on.
    if (d.pending_breaks > 0) {
        state.line = 1;
    } else if (d.overflowing()) {
        state.page += 1;
        state.line = 1;
    } else {
        state.line = static_cast<int>(d.y / pitch + 0.5) + 1;
    }
    return state;
}

std::optional<std::string> PdfRenderer::finish() {
    // Breaks that no text followed would only print blank sheets.
    impl_->pending_breaks = 0;
    // Finishing still writes through append_to_string, so ok() is asked after it. The string is
    // then moved out, so the document can be fetched once.
    cairo_surface_finish(impl_->surface);
    if (!ok()) {
        return std::nullopt;
    }
    return std::move(impl_->pdf);
}

}  // namespace talvorn::platform
