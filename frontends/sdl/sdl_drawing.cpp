// The window's picture: the screen through the DAC (and the player layer's
// colours and overlays) into 0xAARRGGBB, the rows that changed, and those
// handed to a renderer's texture or scaled into the window's surface.
#include "sdl_window.h"

#include "png_file.h"

#include <algorithm>
#include <cstring>

namespace pc {

// Where the 320 x 200 screen lands in an output of `out_w` x `out_h` pixels:
// whole numbers of output pixels per game pixel (see display.h), centred; with
// `extra_rows` (a status line, in game pixels of the picture's width) the
// picture is placed in the height that its line leaves free at the same scale.
SDL_Rect place_picture(int out_w, int out_h, bool aspect, int extra_rows) {
    cellduel::window::Placement p = cellduel::window::place_picture(out_w, out_h, aspect);
    while (extra_rows > 0 && p.sx > 1 && p.h + extra_rows * p.sx > out_h)
        p = cellduel::window::place_picture(kScreenWidth * (p.sx - 1), out_h, aspect);
    p.x = (out_w - p.w) / 2;
    p.y = (out_h - p.h - extra_rows * p.sx) / 2;
    return SDL_Rect{p.x, p.y, p.w, p.h};
}

// The status line's place: right below the picture, as wide.
SDL_Rect place_status(const SDL_Rect& picture) {
    return {picture.x, picture.y + picture.h, picture.w, kStatusRows * picture.w / kScreenWidth};
}

// first[s] = the first of `out` output pixels whose centre falls in source
// pixel s of `in` (nearest neighbour), first[in] = out.
void map_nearest(int in, int out, int* first) {
    int i = 0;
    for (int s = 0; s < in; ++s) {
        while (i < out && (2 * i + 1) * in / (2 * out) < s) ++i;
        first[s] = i;
    }
    first[in] = out;
}

bool SdlWindow::screen_changed() const {
    return !converted_ || machine_->pixel_mask != shown_mask_ ||
           std::memcmp(shown_screen_, machine_->screen, sizeof shown_screen_) != 0 ||
           std::memcmp(shown_dac_, machine_->dac, sizeof shown_dac_) != 0;
}

// Brings picture_ up to date with the screen and the DAC, noting in
// changed_ the columns of each row whose colour changed. False when no
// pixel's colour changed (a DAC entry that no pixel uses, say).
bool SdlWindow::convert() {
    if (!machine_ || !screen_changed()) return false;
    const bool first = !converted_;
    std::memcpy(shown_screen_, machine_->screen, sizeof shown_screen_);
    std::memcpy(shown_dac_, machine_->dac, sizeof shown_dac_);
    shown_mask_ = machine_->pixel_mask;
    converted_ = true;

    uint8_t shown[kDacBytes], rgb[kDacBytes];
    ui_->shown_dac(shown_dac_, shown); // calm or colour-blind colours, for the eye only
    dac_to_rgb(shown, rgb);
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = 0xFF000000u | uint32_t{rgb[3 * i]} << 16 | uint32_t{rgb[3 * i + 1]} << 8 |
                     rgb[3 * i + 2];
    bool any = false;
    for (int y = 0; y < kScreenHeight; ++y) {
        const uint8_t* source = shown_screen_ + y * kScreenWidth;
        uint32_t* row = picture_ + y * kScreenWidth;
        int lo = kScreenWidth, hi = -1;
        for (int x = 0; x < kScreenWidth; ++x) {
            const uint32_t colour = colours[source[x] & shown_mask_];
            if (colour != row[x] || first) {
                row[x] = colour;
                if (x < lo) lo = x;
                hi = x;
            }
        }
        if (hi >= 0) {
            changed_[y].lo = std::min<int16_t>(changed_[y].lo, static_cast<int16_t>(lo));
            changed_[y].hi = std::max<int16_t>(changed_[y].hi, static_cast<int16_t>(hi));
            any = true;
        }
    }
    if (any) texture_stale_ = true;
    return any;
}

void SdlWindow::render() {
    // With the key test or overlays the window shows composed_, drawn whole.
    const bool ui = ui_->key_test() || ui_->overlays(view_);
    if (ui) {
        if (ui_->key_test()) {
            const cellduel::window::RgbPicture keys = ui_->key_test_picture();
            for (int i = 0; i < kScreenBytes; ++i) composed_[i] = 0xFF000000u | keys.pixels[i];
        } else {
            std::memcpy(composed_, picture_, sizeof composed_);
            ui_->draw_overlays(composed_, view_);
        }
    }
    if (ui) {
        // Only the columns that differ from what the window shows are sent.
        if (!showing_ui_) std::memcpy(composed_shown_, picture_, sizeof composed_shown_);
        for (int y = 0; y < kScreenHeight; ++y) {
            const uint32_t* now = composed_ + y * kScreenWidth;
            const uint32_t* was = composed_shown_ + y * kScreenWidth;
            int lo = 0, hi = kScreenWidth - 1;
            while (lo <= hi && now[lo] == was[lo]) ++lo;
            while (hi >= lo && now[hi] == was[hi]) --hi;
            if (lo > hi) continue;
            changed_[y].lo = std::min<int16_t>(changed_[y].lo, static_cast<int16_t>(lo));
            changed_[y].hi = std::max<int16_t>(changed_[y].hi, static_cast<int16_t>(hi));
        }
        std::memcpy(composed_shown_, composed_, sizeof composed_shown_);
        texture_stale_ = true;
    } else if (showing_ui_) {
        for (Span& span : changed_) span = Span{0, kScreenWidth - 1};
        texture_stale_ = true;
    }
    showing_ui_ = ui;
    const bool drawn = renderer_ ? render_with_renderer() : render_to_surface();
    redraw_ = !drawn; // what could not be drawn now is drawn whole next time
    for (Span& span : changed_) span = Span{};
    if (drawn) {
        for (const SDL_Event& key : keys_to_report_) report_key(key);
        keys_to_report_.clear();
    }
}

bool SdlWindow::render_with_renderer() {
    int out_w = 0, out_h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &out_w, &out_h) != 0 || out_w <= 0 || out_h <= 0)
        return false;
    if (texture_stale_) {
        SDL_UpdateTexture(texture_, nullptr, shown_picture(), kScreenWidth * 4);
        texture_stale_ = false;
    }
    const SDL_Rect dest = place_picture(out_w, out_h, config_.aspect, status_rows());
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &dest);
    if (status_texture_) {
        if (status_stale_) {
            SDL_UpdateTexture(status_texture_, nullptr, status_pixels_, kStatusWidth * 4);
            status_stale_ = false;
        }
        const SDL_Rect strip = place_status(dest);
        SDL_RenderCopy(renderer_, status_texture_, nullptr, &strip);
    }
    SDL_RenderPresent(renderer_);
    return true;
}

// Scales the changed rows into the window surface and hands over just
// those (all of it, on black, after a resize or an expose).
bool SdlWindow::render_to_surface() {
    SDL_Surface* surface = window_surface();
    if (!surface || surface->w <= 0 || surface->h <= 0) return false;
    const SDL_Rect dest = place_picture(surface->w, surface->h, config_.aspect, status_rows());
    if (dest.x != dest_.x || dest.y != dest_.y || dest.w != dest_.w || dest.h != dest_.h) {
        dest_ = dest;
        map_nearest(kScreenWidth, dest.w, first_column_);
        map_nearest(kScreenHeight, dest.h, first_row_);
        redraw_ = true;
    }
    const bool whole = redraw_;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    if (whole) {
        SDL_FillRect(surface, nullptr, 0);
        for (int y = 0; y < kScreenHeight; ++y) draw_row(surface, y, 0, kScreenWidth - 1);
    }
    SDL_Rect rects[kScreenHeight + 1];
    int count = 0;
    if (config_.status_line && (whole || status_stale_)) {
        rects[count] = draw_status(surface);
        if (!whole && rects[count].w > 0 && rects[count].h > 0) ++count;
    }
    for (int y = 0; y < kScreenHeight && !whole; ++y) {
        if (changed_[y].hi < 0) continue;
        const int lo = changed_[y].lo, hi = changed_[y].hi;
        draw_row(surface, y, lo, hi);
        const SDL_Rect rect{dest_.x + first_column_[lo], dest_.y + first_row_[y],
                            first_column_[hi + 1] - first_column_[lo],
                            first_row_[y + 1] - first_row_[y]};
        if (rect.w <= 0 || rect.h <= 0) continue;
        SDL_Rect* last = count ? &rects[count - 1] : nullptr;
        if (last && last->y + last->h == rect.y) { // one rectangle for a run of rows
            const int left = std::min(last->x, rect.x);
            const int right = std::max(last->x + last->w, rect.x + rect.w);
            last->x = left;
            last->w = right - left;
            last->h += rect.h;
        } else {
            rects[count++] = rect;
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (whole)
        SDL_UpdateWindowSurface(window_);
    else if (count)
        SDL_UpdateWindowSurfaceRects(window_, rects, count);
    return true;
}

// The status line scaled into the surface below the picture; its rectangle.
SDL_Rect SdlWindow::draw_status(SDL_Surface* surface) {
    status_stale_ = false;
    SDL_Rect strip = place_status(dest_);
    strip.h = std::min(strip.h, surface->h - strip.y);
    if (strip.w <= 0 || strip.h <= 0) return SDL_Rect{};
    const auto pitch = static_cast<size_t>(surface->pitch);
    for (int j = 0; j < strip.h; ++j) {
        const uint32_t* source = status_pixels_ + (j * kStatusHeight / strip.h) * kStatusWidth;
        auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                                static_cast<size_t>(strip.y + j) * pitch) +
                    strip.x;
        for (int i = 0; i < strip.w; ++i) out[i] = source[i * kStatusWidth / strip.w];
    }
    return strip;
}

// Columns lo..hi of screen row y, scaled into the surface.
void SdlWindow::draw_row(SDL_Surface* surface, int y, int lo, int hi) {
    const int top = dest_.y + first_row_[y], rows = first_row_[y + 1] - first_row_[y];
    if (rows <= 0) return;
    const auto pitch = static_cast<size_t>(surface->pitch);
    uint8_t* line = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(top) * pitch;
    uint32_t* out = reinterpret_cast<uint32_t*>(line) + dest_.x;
    const uint32_t* source = shown_picture() + y * kScreenWidth;
    for (int x = lo; x <= hi; ++x)
        for (int i = first_column_[x]; i < first_column_[x + 1]; ++i) out[i] = source[x];
    const int from = first_column_[lo];
    const auto bytes = static_cast<size_t>(first_column_[hi + 1] - from) * 4;
    for (size_t r = 1; r < static_cast<size_t>(rows); ++r)
        std::memcpy(reinterpret_cast<uint8_t*>(out + from) + r * pitch, out + from, bytes);
}

// Shows a picture of the window's own (the result screen), whole-number
// scaled and centred on black.
void SdlWindow::show_rgb(const cellduel::window::RgbPicture& picture) {
    int out_w = 0, out_h = 0;
    SDL_Surface* surface = renderer_ ? nullptr : window_surface();
    if (renderer_) {
        if (SDL_GetRendererOutputSize(renderer_, &out_w, &out_h) != 0) return;
    } else if (surface) {
        out_w = surface->w;
        out_h = surface->h;
    } else {
        return;
    }
    int scale = std::min(out_w / picture.width, out_h / picture.height);
    if (scale < 1) scale = 1;
    const SDL_Rect dest{(out_w - picture.width * scale) / 2, (out_h - picture.height * scale) / 2,
                        picture.width * scale, picture.height * scale};
    if (renderer_) {
        SDL_Texture* texture =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                              picture.width, picture.height);
        if (!texture) return;
        std::vector<uint32_t> argb(picture.pixels.size());
        for (size_t i = 0; i < argb.size(); ++i) argb[i] = 0xFF000000u | picture.pixels[i];
        SDL_UpdateTexture(texture, nullptr, argb.data(), picture.width * 4);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture, nullptr, &dest);
        SDL_RenderPresent(renderer_);
        SDL_DestroyTexture(texture);
        return;
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    SDL_FillRect(surface, nullptr, 0);
    for (int y = std::max(0, dest.y); y < std::min(out_h, dest.y + dest.h); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                                static_cast<size_t>(y) * surface->pitch);
        const uint32_t* source =
            picture.pixels.data() + static_cast<size_t>((y - dest.y) / scale) * picture.width;
        for (int x = std::max(0, dest.x); x < std::min(out_w, dest.x + dest.w); ++x)
            row[x] = 0xFF000000u | source[(x - dest.x) / scale];
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(window_);
    redraw_ = true; // the game's picture is drawn whole next time
}

} // namespace pc
