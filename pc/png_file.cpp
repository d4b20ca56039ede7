/*
 * Encodes 8-bit indexed pixels and a 256-entry palette as PNG with libpng. Both public writers go
 * through write_png, which encodes into a temporary file beside the target and then puts it in
 * place, by rename to replace or by link to refuse an existing name. Errors inside libpng jump
 * back into encode, which turns them into a message.
 */
#include "png_file.h"
#include "machine.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pc {
namespace {

// libpng holds a pointer to this as both its error and its I/O pointer, so it must outlive the
// write struct.
struct PngError {
    std::string message;
    int write_error = 0; // errno of the write that failed
    std::FILE* file = nullptr;
};

// libpng requires that an error handler never return, hence the jump to the setjmp in encode. The
// message is copied first for use there.
void on_png_error(png_structp png, png_const_charp message) {
    auto* error = static_cast<PngError*>(png_get_error_ptr(png));
    error->message = message;
    std::longjmp(png_jmpbuf(png), 1);
}

// Replaces libpng's default handler, which prints warnings to stderr.
void on_png_warning(png_structp, png_const_charp) {}

// Writes through stdio, keeping the reason of a write that fails.
void on_png_write(png_structp png, png_bytep data, size_t length) {
    auto* error = static_cast<PngError*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, length, error->file) != length) {
        // Saved at once, before later calls can change errno; encode prefers it to the general
        // "write error".
        error->write_error = errno;
        png_error(png, "write error");
    }
}

void on_png_flush(png_structp) {}

// A short name of our own beside `path`, so a long name still leaves room.
std::string temp_beside(const std::string& path) {
    // The slash is kept with the directory; a bare name gives a bare template, in the current
    // directory.
    const size_t slash = path.rfind('/');
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
           ".cellduel-XXXXXX";
}

// Encodes the picture into an open stream; false with `error` on failure.
bool encode(std::FILE* file, int width, int height, const uint8_t* pixels,
            const uint8_t* palette_rgb, std::string& error) {
    PngError png_error;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &png_error, on_png_error, on_png_warning);
    if (!png) {
        error = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // setjmp returns 0 at first and nonzero when on_png_error jumps here, so this branch serves a
    // missing info struct and every later libpng error. Calls that can raise an error must come
    // after it.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        error = png_error.write_error       ? std::strerror(png_error.write_error)
                : png_error.message.empty() ? "cannot encode picture"
                                            : png_error.message;
        return false;
    }
    png_error.file = file;
    png_set_write_fn(png, &png_error, on_png_write, on_png_flush);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256];
    // The palette must hold all 768 bytes, even if the picture uses few colours.
    for (int i = 0; i < 256; ++i)
        colours[i] = {palette_rgb[3 * i], palette_rgb[3 * i + 1], palette_rgb[3 * i + 2]};
    png_set_PLTE(png, info, colours, 256);
    png_write_info(png, info);
    // Rows are packed with no padding, top row first. The cast makes the offset a size_t product,
    // which a large picture could overflow as int.
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(pixels + static_cast<size_t>(y) * width));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool write_png(const std::string& path, int width, int height, const uint8_t* pixels,
               const uint8_t* palette_rgb, bool replace, std::string& error) {
    // A fresh name beside the target, so no file of the user's is ever touched.
    std::string temp = temp_beside(path);
    // mkostemp writes the chosen name over the X's in temp, which the later rename, link and
    // unlink rely on.
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    ::fchmod(fd, 0644);
    // From here the stream owns the descriptor and fclose closes it; only when fdopen fails must
    // it be closed directly.
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        error = std::strerror(errno);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    bool ok = encode(file, width, height, pixels, palette_rgb, error);
    // stdio may still hold the last bytes, so a full disk can first show here, after encode has
    // succeeded.
    if (ok && std::fflush(file) != 0) {
        error = std::strerror(errno);
        ok = false;
    }
    // fclose comes first in the test so that it runs even after a failure, while the first error
    // message is kept.
    if (std::fclose(file) != 0 && ok) {
        error = std::strerror(errno);
        ok = false;
    }
    if (ok) {
        // link() refuses to replace an existing name; rename() replaces it.
        int rc =
            replace ? std::rename(temp.c_str(), path.c_str()) : ::link(temp.c_str(), path.c_str());
        if (rc != 0) {
            error = std::strerror(errno);
            ok = false;
        }
    }
    // After link the file has two names, so the temporary one goes on success too. After a
    // successful rename it is already gone.
    if (!ok || !replace) ::unlink(temp.c_str());
    return ok;
}

} // namespace

bool write_indexed_png(const std::string& path, int width, int height, const uint8_t* pixels,
                       const uint8_t* palette_rgb, std::string& error) {
    return write_png(path, width, height, pixels, palette_rgb, true, error);
}

// If the name is taken, the error is the system's text for EEXIST and the existing file is
// unchanged.
bool write_indexed_png_new(const std::string& path, int width, int height, const uint8_t* pixels,
                           const uint8_t* palette_rgb, std::string& error) {
    return write_png(path, width, height, pixels, palette_rgb, false, error);
}

// Both arrays hold 768 bytes. For example, 32 becomes 128 | 2 = 130.
void dac_to_rgb(const uint8_t* dac, uint8_t* palette_rgb) {
    for (int i = 0; i < kDacBytes; ++i) palette_rgb[i] = dac_to_8bit(dac[i]);
}

} // namespace pc
