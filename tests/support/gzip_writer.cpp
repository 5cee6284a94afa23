// gzip members made with deflate, its window bits telling it to write the gzip header and
// trailer.
#include "tests/support/gzip_writer.h"

#include <zlib.h>

#include <stdexcept>

namespace gzip_writer {

Bytes Gzipped(const Bytes& bytes) {
    z_stream stream{};
    constexpr int kGzipWindowBits = 16 + MAX_WBITS;
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    Bytes packed(deflateBound(&stream, static_cast<uLong>(bytes.size())));
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = packed.data();
    stream.avail_out = static_cast<uInt>(packed.size());
    const int status = deflate(&stream, Z_FINISH);
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
    return packed;
}

}  // namespace gzip_writer
