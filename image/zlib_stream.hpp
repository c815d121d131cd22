// A zlib stream, inflating or deflating, whose state is ended with its owner.
#ifndef SNES_COLOR_IMAGE_ZLIB_STREAM_HPP
#define SNES_COLOR_IMAGE_ZLIB_STREAM_HPP

#include <zlib.h>

namespace snes_color::image {

class ZlibStream {
public:
  // inflateEnd or deflateEnd, as the stream is opened with inflateInit() or deflateInit().
  using End = int (*)(z_streamp);

  explicit ZlibStream(End end) noexcept : end_(end) {}
  ZlibStream(const ZlibStream &) = delete;
  ZlibStream &operator=(const ZlibStream &) = delete;
  ~ZlibStream() {
    if (open_) {
      end_(&stream_);
    }
  }

  // Takes what the initialisation of stream() returned: false when zlib could not have the
  // memory it needs.
  bool opened(int status) noexcept {
    open_ = status == Z_OK;
    return open_;
  }
  z_stream &stream() noexcept { return stream_; }

private:
  z_stream stream_{};
  End end_;
  bool open_ = false;
};

} // namespace snes_color::image

#endif // SNES_COLOR_IMAGE_ZLIB_STREAM_HPP
