// Shift_JIS characters decoded with iconv's "CP932", which keeps 5Ch a backslash and 7Eh a
// tilde as code page 932 does ("SHIFT_JIS" reads them as the yen sign and an overline).
#include <iconv.h>

#include <cstring>

#include "tevidos/shift_jis.h"

namespace tevidos {

namespace shift_jis {
namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// Each thread's converter, opened when first needed and closed when the thread ends: a
// converter keeps a state, which threads must not share.
class Converter {
  public:
    Converter() : handle(iconv_open("UTF-8", "CP932")) {}
    ~Converter() {
        if (handle != kNoConverter) iconv_close(handle);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    iconv_t handle;
};

iconv_t TheConverter() {
    thread_local const Converter converter;
    return converter.handle;
}

}  // namespace

bool IsAvailable() { return TheConverter() != kNoConverter; }

std::optional<std::string> DecodeCharacter(std::string_view bytes) {
    const iconv_t converter = TheConverter();
    if (converter == kNoConverter || bytes.empty() || bytes.size() > 2) return std::nullopt;
    char in[2];
    std::memcpy(in, bytes.data(), bytes.size());
    char out[8];
    char* inAt = in;
    char* outAt = out;
    std::size_t inLeft = bytes.size();
    std::size_t outLeft = sizeof out;
    // A call that failed may leave the converter part-way through a character.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter, &inAt, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1) ||
        inLeft != 0) {
        return std::nullopt;
    }
    return std::string(out, static_cast<std::size_t>(outAt - out));
}

}  // namespace shift_jis

}  // namespace tevidos
