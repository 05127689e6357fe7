#include "shell/assets/brotli_decompress.hpp"

#include <brotli/decode.h>

#include <memory>

namespace velomir::shell {

std::optional<std::vector<unsigned char>> brotli_decompress(const unsigned char* data,
                                                            std::size_t size) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;

  std::vector<unsigned char> out;
  // Stored files are text that compresses about 2:1; start near that to avoid
  // most regrowth.
  out.resize(size * 3 + 64);
  std::size_t available_in = size;
  const uint8_t* next_in = data;
  std::size_t written = 0;
  for (;;) {
    std::size_t available_out = out.size() - written;
    uint8_t* next_out = out.data() + written;
    BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    written = out.size() - available_out;
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        if (available_in != 0) return std::nullopt;
        out.resize(written);
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        out.resize(out.size() * 2);
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // the stream was cut short
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
  }
}

}  // namespace velomir::shell
