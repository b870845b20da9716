/*
 * Turns manifest JSON into a VeltoCartManifest and back. Reading first scans the raw text for
 * nesting depth, then parses it, then walks document, files and chunks from the outside in,
 * checking each value before it is stored. The helpers report a bad value by throwing Invalid,
 * which parse_cart_manifest catches and turns into an Error, so no such exception reaches a
 * caller. Writing uses the same key names and number forms that the reading side demands, so the
 * two halves have to change together.
 */
#include "veltocore/files/cart_manifest.hpp"

#include <zstd.h>

#include <nlohmann/json.hpp>

#include "veltocore/files/cart_entry_path.hpp"
#include "veltocore/files/cart_format.hpp"

namespace velto::core {
namespace {

using nlohmann::json;

// A manifest is five levels deep; anything much deeper is hostile and would only cost stack.
constexpr int kDepthLimit = 16;

// Runs on the raw text because the depth has to be known before the JSON parser builds anything.
// It only counts brackets outside strings and does not match them up: unbalanced or mixed brackets
// pass here and are left for the parser to refuse.
bool nesting_within_limit(std::string_view text) {
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\') {
                // Skips the escaped character, so that the quote in \" does not end the string and
                // expose later brackets to the count.
                ++i;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // The sixteenth open bracket still passes and the seventeenth fails. A regular
            // manifest reaches five: document, files list, file, chunks list, chunk.
            if (++depth > kDepthLimit) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// Carries the reason from any depth of the parse helpers up to parse_cart_manifest. It does not
// derive from std::exception, so it needs the catch clause of its own there.
struct Invalid {
    std::string why;
};

Error invalid(std::string why) {
    return Error{"Invalid cart manifest: " + std::move(why)};
}

std::string quote_path(std::string_view path) {
    return "'" + printable_entry_path(path) + "'";
}

// A missing key and an explicit null both mean "not given"; a value of any other type than text is
// an error rather than being ignored.
std::optional<std::string> optional_text(const json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    if (!found->is_string()) throw Invalid{std::string("\"") + key + "\" must be a text"};
    return found->get<std::string>();
}

std::uint64_t unsigned_field(const json& object, const char* key, std::string_view where) {
    const auto found = object.find(key);
    // The JSON library marks a parsed number as unsigned only if it is a non-negative integer that
    // fits 64 bits, so -1, 1.0 and "1" all end here and the get below cannot wrap or round.
    if (found == object.end() || !found->is_number_unsigned()) {
        throw Invalid{std::string(where) + ": \"" + key + "\" must be a whole number"};
    }
    return found->get<std::uint64_t>();
}

// Accepts lower-case digits only, the form hex_of writes; an "A" is refused.
cart_crypto::Digest parse_digest(const json& entry, std::string_view where) {
    const auto found = entry.find("sha256");
    cart_crypto::Digest digest{};
    auto fail = [&] { return Invalid{std::string(where) + ": \"sha256\" must be 64 hex digits"}; };
    if (found == entry.end() || !found->is_string()) throw fail();
    const auto& hex = found->get_ref<const std::string&>();
    if (hex.size() != 64) throw fail();
    for (std::size_t i = 0; i < 64; ++i) {
        const char c = hex[i];
        const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (v < 0) throw fail();
        // Two digits pass through each byte, the high one first: for "a7" the byte is 0x0a after
        // the first digit and 0xa7 after the second. This relies on the digest starting out as
        // zeros.
        digest[i / 2] = static_cast<std::uint8_t>(digest[i / 2] << 4 | v);
    }
    return digest;
}

CartChunk parse_chunk(const json& item, std::size_t index, std::string_view file_where) {
    const std::string where = std::string(file_where) + " chunk " + std::to_string(index);
    if (!item.is_object()) throw Invalid{where + " must be an object"};
    CartChunk chunk;
    chunk.offset = unsigned_field(item, "offset", where);
    chunk.length = unsigned_field(item, "length", where);
    const auto raw_size = unsigned_field(item, "rawSize", where);
    chunk.nonce = unsigned_field(item, "nonce", where);
    // Tested while still 64 bits wide. Narrowed first, a rawSize of 4294967297 would become 1 and
    // pass.
    if (raw_size == 0 || raw_size > kCartChunkLimit) {
        throw Invalid{where + " holds " + std::to_string(raw_size) + " bytes (1 to 1 MiB)"};
    }
    chunk.raw_size = static_cast<std::uint32_t>(raw_size);
    // The longest sealed form is zstd's worst case for this raw size plus the tag. At the other
    // end a length equal to the tag is refused too, since it would leave no compressed bytes at
    // all.
    const std::uint64_t longest = ZSTD_compressBound(chunk.raw_size) + cart_crypto::kTagSize;
    if (chunk.length <= cart_crypto::kTagSize || chunk.length > longest) {
        throw Invalid{where + " has an impossible length " + std::to_string(chunk.length)};
    }
    // Manifest and chunks are sealed with the same cart key, and AES-GCM loses its protection when
    // a nonce repeats under one key.
    if (chunk.nonce == 0) throw Invalid{where + " uses the manifest's nonce"};
    return chunk;
}

FileEntry parse_entry(const json& item, std::size_t index) {
    if (!item.is_object()) throw Invalid{"file " + std::to_string(index) + " must be an object"};
    FileEntry entry;
    const auto path = item.find("path");
    if (path == item.end() || !path->is_string()) {
        throw Invalid{"file " + std::to_string(index) + " has no \"path\" text"};
    }
    entry.path = path->get<std::string>();
    // Built once the path is known, so that later errors name the file; the errors above can only
    // give its position in the list.
    const std::string where = "file " + quote_path(entry.path);
    entry.size = unsigned_field(item, "size", where);
    entry.sha256 = parse_digest(item, where);
    const auto chunks = item.find("chunks");
    if (chunks == item.end() || !chunks->is_array()) {
        throw Invalid{where + ": \"chunks\" must be a list"};
    }
    std::uint64_t total = 0;
    entry.chunks.reserve(chunks->size());
    for (std::size_t i = 0; i < chunks->size(); ++i) {
        entry.chunks.push_back(parse_chunk((*chunks)[i], i, where));
        total += entry.chunks.back().raw_size;  // cannot overflow: the manifest is bounded
    }
    // An empty file is valid with size 0 and an empty chunk list. This equality also ties the
    // declared size to chunks that were each checked, so it cannot be an arbitrary number.
    if (total != entry.size) throw Invalid{where + ": its chunks do not add up to its size"};
    return entry;
}

VeltoCartManifest parse_document(const json& document) {
    if (!document.is_object()) throw Invalid{"not a JSON object"};
    const auto format = document.find("format");
    if (format == document.end() || !format->is_number_unsigned() ||
        format->get<std::uint64_t>() != 1) {
        throw Invalid{"\"format\" must be 1"};
    }
    VeltoCartManifest manifest;
    manifest.game_name = optional_text(document, "gameName");
    manifest.game_id = optional_text(document, "gameId");
    manifest.version = optional_text(document, "version");
    const auto files = document.find("files");
    if (files == document.end() || !files->is_array()) throw Invalid{"\"files\" must be a list"};
    std::uint64_t total = 0;
    manifest.files.reserve(files->size());
    for (std::size_t i = 0; i < files->size(); ++i) {
        manifest.files.push_back(parse_entry((*files)[i], i));
        total += manifest.files.back().size;
        // Tested after each file, so the sum stays close to the limit and cannot wrap. Exactly 4
        // GiB still passes.
        if (total > kCartContentLimit) throw Invalid{"the files add up to more than 4 GiB"};
    }
    return manifest;
}

std::string hex_of(const cart_crypto::Digest& digest) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (const auto byte : digest) {
        hex.push_back(kHex[byte >> 4]);
        hex.push_back(kHex[byte & 15]);
    }
    return hex;
}

}  // namespace

// The depth scan has to come before json::parse. Everything after it stays inside the try block,
// because the helpers throw.
Result<VeltoCartManifest> parse_cart_manifest(std::string_view text) {
    if (!nesting_within_limit(text)) return invalid("nested too deeply");
    try {
        // With exceptions off, a syntax error comes back as a discarded value, which must be
        // tested before the document is used.
        const json document = json::parse(text, nullptr, /*allow_exceptions=*/false);
        if (document.is_discarded()) return invalid("not valid JSON");
        return parse_document(document);
    } catch (const Invalid& e) {
        return invalid(e.why);
    } catch (const std::exception& e) {
        return invalid(e.what());
    }
}

std::string write_cart_manifest(const VeltoCartManifest& manifest) {
    // The list is made explicitly, so a manifest without files is written as [] and not as null,
    // which the reader would refuse. The same holds for each file's chunks.
    json document = {{"format", 1}, {"files", json::array()}};
    // An absent value leaves its key out, which optional_text reads back as absent.
    if (manifest.game_name) document["gameName"] = *manifest.game_name;
    if (manifest.game_id) document["gameId"] = *manifest.game_id;
    if (manifest.version) document["version"] = *manifest.version;
    auto& files = document["files"];
    for (const auto& entry : manifest.files) {
        json chunks = json::array();
        for (const auto& chunk : entry.chunks) {
            chunks.push_back({{"offset", chunk.offset},
                              {"length", chunk.length},
                              {"rawSize", chunk.raw_size},
                              {"nonce", chunk.nonce}});
        }
        files.push_back({{"path", entry.path},
                         {"size", entry.size},
                         {"sha256", hex_of(entry.sha256)},
                         {"chunks", std::move(chunks)}});
    }
    // An indent of -1 puts the whole document on one line. With the replace handler, text that is
    // not valid UTF-8 gets a replacement character where dump would otherwise throw.
    return document.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace velto::core
