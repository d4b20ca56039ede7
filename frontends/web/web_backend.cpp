// The browser backend: the page's keyboard, focus, clock, animation frames
// and canvas, through emscripten's html5.h (and a few lines of JavaScript for
// what html5.h has no call for: drawing pixels, downloads, talking to the
// page's script). The only file that sees emscripten.
#include "web.h"

#include "machine.h"
#include "web_keys.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstdlib>
#include <cstring>

namespace pc::web {
namespace {

// Puts 320 x 200 RGBA pixels on the page's canvas (id "screen"), whose CSS
// scales it by a whole number with crisp pixels.
EM_JS(void, put_pixels, (const uint8_t* rgba), {
    const canvas = document.getElementById("screen");
    if (!canvas) return;
    if (!Module.screenContext) Module.screenContext = canvas.getContext("2d", {alpha : false});
    const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, 320 * 200 * 4);
    Module.screenContext.putImageData(new ImageData(pixels, 320, 200), 0, 0);
    if (!Module.shownFirstPicture) {
        // The flag lives on Module, so only the first picture sets the performance mark.
        Module.shownFirstPicture = true;
        if (performance.mark) performance.mark("cellduel-first-picture");
    }
});

EM_JS(void, call_page, (const char* what, const char* text), {
    if (Module.onGameEvent) Module.onGameEvent(UTF8ToString(what), UTF8ToString(text));
});

// slice copies the bytes out of the heap, so the caller's buffer may go once this returns. The
// object URL stays valid for ten more seconds because the browser may fetch it after the click.
EM_JS(void, download_bytes, (const char* name, const uint8_t* bytes, int size), {
    const blob = new Blob([HEAPU8.slice(bytes, bytes + size)], {
        type:
            "application/octet-stream"
    });
    const link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = UTF8ToString(name);
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(
        function() { URL.revokeObjectURL(link.href); }, 10000);
});

// The settings text in localStorage; a copy the caller frees, or null.
EM_JS(char*, stored_settings, (), {
    try {
        // Inside the try because merely touching localStorage can throw when storage is blocked.
        const text = window.localStorage.getItem("cellduel.ini");
        if (text == null) return 0; // none kept
        // Counts UTF-8 bytes, not characters, plus the ending NUL: "é" needs 3.
        const size = lengthBytesUTF8(text) + 1;
        const copy = _malloc(size);
        stringToUTF8(text, copy, size);
        return copy;
    } catch (e) {
        return 0;
    }
});

EM_JS(void, store_settings, (const char* text), {
    try {
        window.localStorage.setItem("cellduel.ini", UTF8ToString(text));
    } catch (e) {
    }
});

EM_JS(double, local_seconds_since_midnight, (), {
    const now = new Date();
    const midnight = new Date(now.getFullYear(), now.getMonth(), now.getDate());
    return (now.getTime() - midnight.getTime()) / 1000;
});

// Browser callbacks queue key events here until take collects them; held_ follows the same events,
// so a lost focus can be turned into key releases.
class Page {
  public:
    void start(const std::array<bool, 128>& game_keys) {
        game_keys_ = game_keys;
        // `this` comes back as each callback's data, so the page must outlive the listeners.
        // `true` listens in the capture phase, ahead of the page's own elements.
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, on_key);
        emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, on_key);
        emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, on_blur);
        emscripten_set_visibilitychange_callback(this, true, on_visibility);
    }

    std::vector<KeyEvent> take() {
        std::vector<KeyEvent> events;
        // The swap leaves the queue empty, so no event is handed out twice.
        events.swap(pending_);
        return events;
    }

    void show(const uint32_t* pixels) {
        for (int i = 0; i < kScreenBytes; ++i) { // 0x..RRGGBB to the bytes R, G, B, A
            const uint32_t p = pixels[i];
            // wasm is little-endian, so the lowest byte is stored first: 0x00112233 becomes
            // 0xFF332211, in memory 11 22 33 FF. Alpha is forced to opaque.
            rgba_[i] = 0xFF000000u | (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF);
        }
        put_pixels(reinterpret_cast<const uint8_t*>(rgba_));
    }

  private:
    static EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* event, void* data) {
        Page& page = *static_cast<Page*>(data);
        const ScanCode key = page_key_of_web_key(event->code);
        if (key.code == 0) return EM_FALSE; // not a PC key: the browser's
        page.send(key, type == EMSCRIPTEN_EVENT_KEYDOWN, event->repeat);
        // The event is queued either way; EM_TRUE only suppresses the browser's default. The table
        // ignores the extended flag, so both keys that share a make code are treated alike.
        return page.game_keys_[key.code] ? EM_TRUE : EM_FALSE;
    }

    static EM_BOOL on_blur(int, const EmscriptenFocusEvent*, void* data) {
        static_cast<Page*>(data)->release_held_keys();
        return EM_FALSE;
    }

    static EM_BOOL on_visibility(int, const EmscriptenVisibilityChangeEvent* event, void* data) {
        if (event->hidden) static_cast<Page*>(data)->release_held_keys();
        return EM_FALSE;
    }

    void send(ScanCode key, bool down, bool repeat) {
        pending_.push_back(
            {static_cast<uint16_t>(key.code | (key.extended ? 0x100 : 0)), down, repeat});
        // Extended keys have their own row, so releasing one does not clear its plain twin.
        held_[key.extended][key.code] = down;
    }

    // The page lost the keyboard: whatever is held would never be released.
    void release_held_keys() {
        // Code 0 means no key, so the scan starts at 1. send clears each held_ entry, so a blur
        // followed by hiding the page releases a key only once.
        for (int extended = 0; extended < 2; ++extended)
            for (int code = 1; code < 128; ++code)
                if (held_[extended][code])
                    send(ScanCode{static_cast<uint8_t>(code), extended == 1}, false, false);
    }

    std::array<bool, 128> game_keys_{};
    std::vector<KeyEvent> pending_;
    bool held_[2][128] = {};
    uint32_t rgba_[kScreenBytes] = {};
};

// Static storage keeps the pointer given to the callbacks valid.
Page g_page;

} // namespace

void start_page(const std::array<bool, 128>& game_keys) {
    g_page.start(game_keys);
}

std::vector<KeyEvent> take_key_events() {
    return g_page.take();
}

void show_picture(const uint32_t* pixels) {
    g_page.show(pixels);
}

std::string load_settings_text() {
    char* text = stored_settings();
    if (!text) return {};
    std::string copy = text;
    // The text was allocated with _malloc on the JavaScript side, so it is freed here once copied.
    std::free(text);
    return copy;
}

void save_settings_text(const std::string& text) {
    store_settings(text.c_str());
}

double now_ms() {
    return emscripten_get_now();
}

uint32_t ticks_since_midnight() {
    // The cast drops the fraction: noon, 43,200 s, gives 786,521 ticks.
    return static_cast<uint32_t>(local_seconds_since_midnight() * 1193182.0 / 65536.0);
}

void tell_page(const std::string& what, const std::string& text) {
    call_page(what.c_str(), text.c_str());
}

void offer_download(const std::string& name, const std::vector<uint8_t>& bytes) {
    download_bytes(name.c_str(), bytes.data(), static_cast<int>(bytes.size()));
}

} // namespace pc::web
