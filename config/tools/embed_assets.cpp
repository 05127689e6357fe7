// velomir_embed_assets: turns files into C++ sources at build time.
//
//   velomir_embed_assets assets --output OUT.cpp --source-dir DIR --header HEADER
//       --function NS::NAME [--script-hash FILE]... FILE...
//     Compresses each FILE of DIR into one Brotli stream and writes the table
//     `const velomir::shell::AssetTable& NS::NAME()` (declared in HEADER) with
//     the key "/" + FILE. Every stream is decoded again and compared with the
//     file, so a table that would not give back its files fails the build. Each
//     --script-hash FILE adds "'sha256-<base64>'" of that file to the hashes
//     that every HTML file's policy carries. Every HTML file gets an empty list
//     of its own: built-in pages keep no unmarked inline script.
//
//   velomir_embed_assets raw --output OUT.cpp --namespace NS NAME=PATH...
//     Writes each file unchanged as `std::span<const unsigned char> NS::NAME()`.
#include <brotli/decode.h>
#include <brotli/encode.h>
#include <glib.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "shell/assets/csp_source.hpp"

namespace {

using velomir::fail;
using velomir::Result;
using Bytes = std::vector<unsigned char>;

Result<Bytes> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot read " + path);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Result<void> write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) return fail("cannot write " + path);
  return {};
}

Result<Bytes> brotli_compress(const Bytes& input) {
  Bytes out(BrotliEncoderMaxCompressedSize(input.size()) + 16);
  std::size_t out_size = out.size();
  // Standard (RFC 7932) window; the large-window extension would need a
  // matching flag in every decoder.
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_GENERIC,
                             input.size(), input.data(), &out_size, out.data())) {
    return fail("brotli encoder failed");
  }
  out.resize(out_size);
  return out;
}

// Decodes with the plain one-shot decoder, independent of the shell's
// streaming decoder, and demands the exact original.
Result<void> verify_round_trip(const Bytes& compressed, const Bytes& original) {
  Bytes decoded(original.size() + 1);
  std::size_t decoded_size = decoded.size();
  BrotliDecoderResult result = BrotliDecoderDecompress(compressed.size(), compressed.data(),
                                                       &decoded_size, decoded.data());
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return fail("stream does not decode");
  decoded.resize(decoded_size);
  if (decoded != original) return fail("stream decodes to different bytes");
  return {};
}

std::string script_hash_source(const Bytes& content) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, content.data(), static_cast<gssize>(content.size()));
  guint8 digest[32];
  gsize digest_size = sizeof digest;
  g_checksum_get_digest(checksum, digest, &digest_size);
  g_checksum_free(checksum);
  gchar* base64 = g_base64_encode(digest, digest_size);
  std::string source = velomir::shell::sha256_source(base64);
  g_free(base64);
  return source;
}

void write_byte_array(std::ostringstream& out, std::string_view name, const Bytes& bytes) {
  out << "alignas(16) const unsigned char " << name << "[] = {";
  static const char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out << (i % 16 == 0 ? "\n    " : " ") << "0x" << kHex[bytes[i] >> 4] << kHex[bytes[i] & 15]
        << ',';
  }
  if (bytes.empty()) out << "0";  // a C++ array can't be empty; its size is passed apart
  out << "\n};\n";
}

// Keys and names go into generated source text as they are; keep them plain.
bool is_plain(std::string_view text, std::string_view extra) {
  if (text.empty()) return false;
  for (char c : text) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || extra.find(c) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

struct Arguments {
  std::string output;
  std::string source_dir;
  std::string header;
  std::string function;
  std::string name_space;
  std::vector<std::string> script_hashes;
  std::vector<std::string> files;
};

Result<Arguments> parse_arguments(int argc, char** argv) {
  Arguments args;
  for (int i = 2; i < argc; ++i) {
    std::string_view arg = argv[i];
    auto value = [&](std::string& into) -> bool {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    bool ok = true;
    if (arg == "--output") ok = value(args.output);
    else if (arg == "--source-dir") ok = value(args.source_dir);
    else if (arg == "--header") ok = value(args.header);
    else if (arg == "--function") ok = value(args.function);
    else if (arg == "--namespace") ok = value(args.name_space);
    else if (arg == "--script-hash") ok = value(args.script_hashes.emplace_back());
    else if (arg.starts_with("--")) return fail("unknown option " + std::string(arg));
    else args.files.emplace_back(arg);
    if (!ok) return fail("missing value after " + std::string(arg));
  }
  if (args.output.empty()) return fail("--output is required");
  return args;
}

Result<std::string> generate_asset_table(const Arguments& args) {
  std::size_t split = args.function.rfind("::");
  if (args.header.empty() || split == std::string::npos || args.source_dir.empty()) {
    return fail("assets needs --source-dir, --header and a qualified --function");
  }
  std::ostringstream out;
  out << "// Generated by velomir_embed_assets from " << args.source_dir << "; do not edit.\n"
      << "#include \"" << args.header << "\"\n\n#include <map>\n#include <string>\n"
      << "#include <vector>\n\nnamespace " << args.function.substr(0, split) << " {\n\n"
      << "namespace {\n\n";
  std::ostringstream entries, html_keys;
  for (std::size_t i = 0; i < args.files.size(); ++i) {
    const std::string& file = args.files[i];
    if (!is_plain(file, "./-") || file.front() == '/') return fail("unsuitable file name " + file);
    Result<Bytes> content = read_file(args.source_dir + "/" + file);
    if (!content) return content.error();
    Result<Bytes> compressed = brotli_compress(*content);
    if (!compressed) return compressed.error();
    if (Result<void> check = verify_round_trip(*compressed, *content); !check) {
      return fail(file + ": " + check.error().message);
    }
    std::string array = "kFile" + std::to_string(i);
    out << "// /" << file << ": " << content->size() << " bytes, " << compressed->size()
        << " stored\n";
    write_byte_array(out, array, *compressed);
    out << "\n";
    entries << "          {\"/" << file << "\", " << array << ", " << compressed->size() << "},\n";
    if (file.ends_with(".html")) html_keys << "          {\"/" << file << "\", {}},\n";
  }
  std::ostringstream hashes;
  for (const std::string& file : args.script_hashes) {
    Result<Bytes> content = read_file(args.source_dir + "/" + file);
    if (!content) return content.error();
    hashes << "          {velomir::shell::CspHash::Kind::kScript, \"" << script_hash_source(*content)
           << "\"},  // /" << file << "\n";
  }
  out << "}  // namespace\n\n"
      << "const velomir::shell::AssetTable& " << args.function.substr(split + 2) << "() {\n"
      << "  static const velomir::shell::AssetTable table(\n"
      << "      std::vector<velomir::shell::EmbeddedAsset>{\n" << entries.str() << "      },\n"
      << "      std::vector<velomir::shell::CspHash>{\n" << hashes.str() << "      },\n"
      << "      std::map<std::string, std::vector<velomir::shell::CspHash>, std::less<>>{\n"
      << html_keys.str() << "      });\n"
      << "  return table;\n}\n\n}  // namespace " << args.function.substr(0, split) << "\n";
  return out.str();
}

Result<std::string> generate_raw(const Arguments& args) {
  if (args.name_space.empty()) return fail("raw needs --namespace");
  std::ostringstream out, functions;
  out << "// Generated by velomir_embed_assets; do not edit.\n#include <span>\n\n"
      << "namespace " << args.name_space << " {\n\nnamespace {\n\n";
  for (const std::string& spec : args.files) {
    std::size_t eq = spec.find('=');
    if (eq == std::string::npos) return fail("expected NAME=PATH, got " + spec);
    std::string name = spec.substr(0, eq);
    if (!is_plain(name, "")) return fail("unsuitable name " + name);
    Result<Bytes> content = read_file(spec.substr(eq + 1));
    if (!content) return content.error();
    write_byte_array(out, "k_" + name, *content);
    out << "\n";
    functions << "std::span<const unsigned char> " << name << "() { return {k_" << name << ", "
              << content->size() << "}; }\n";
  }
  out << "}  // namespace\n\n" << functions.str() << "\n}  // namespace " << args.name_space
      << "\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode != "assets" && mode != "raw") {
    std::cerr << "usage: velomir_embed_assets assets|raw --output FILE ...\n";
    return 2;
  }
  Result<Arguments> args = parse_arguments(argc, argv);
  if (!args) {
    std::cerr << "velomir_embed_assets: " << args.error().message << "\n";
    return 2;
  }
  Result<std::string> source = mode == "assets" ? generate_asset_table(*args) : generate_raw(*args);
  Result<void> written = source ? write_file(args->output, *source) : Result<void>(source.error());
  if (!written) {
    std::cerr << "velomir_embed_assets: " << written.error().message << "\n";
    std::remove(args->output.c_str());
    return 1;
  }
  return 0;
}
