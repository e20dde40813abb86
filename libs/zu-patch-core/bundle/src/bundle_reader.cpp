// read_bundle: every check in a fixed order, the first failure ends the read,
// and no entry is handed out before all of them have passed.
#include <fmt/format.h>

#include <algorithm>

#include "blob_decompressor.h"
#include "bundle_builder.h"
#include "bundle_format.h"
#include "entry_table.h"
#include "zu/bundle.h"

namespace zu {
namespace {

using namespace bundle_format;

struct Header {
  std::uint16_t version = 0;
  std::uint8_t flags = 0;
  std::uint32_t entry_count = 0;
  std::uint64_t table_end = 0;
  std::uint64_t blob_length = 0;
};

Header parse_header(ByteView file) {
  Header h;
  h.version = load_le<std::uint16_t>(file.data() + version_at);
  h.flags = file[flags_at];
  h.entry_count = load_le<std::uint32_t>(file.data() + entry_count_at);
  h.table_end = load_le<std::uint64_t>(file.data() + table_end_at);
  h.blob_length = load_le<std::uint64_t>(file.data() + blob_length_at);
  return h;
}

// Checks the signature when there is one and a key to check it with, and
// returns the length of the bytes the header, table and blob must lie in.
Result<std::size_t> data_length(ByteView file, const Header& header, const std::optional<PublicKey>& key) {
  if ((header.flags & signed_flag) == 0) return file.size();
  if (file.size() < header_size + signature_size) return Error("missing signature");
  const std::size_t length = file.size() - signature_size;
  if (key) ZU_TRY(verify_ed25519(*key, file.first(length), file.subspan(length)));
  return length;
}

// The end of the furthest entry whose bounds do not overflow: no byte of the
// blob past it can belong to any entry.
std::uint64_t furthest_end(const std::vector<TableEntry>& table) {
  std::uint64_t end = 0;
  for (const auto& e : table) {
    if (e.offset <= UINT64_MAX - e.size) end = std::max(end, e.offset + e.size);
  }
  return end;
}

Status check_entries(ByteView file, const std::vector<TableEntry>& table, const DecompressedBlob& blob) {
  for (const auto& e : table) {
    const auto path = e.path(file);
    if (e.offset > blob.total || e.size > blob.total - e.offset) {
      return Error(fmt::format("entry {} out of blob bounds", path));
    }
    // In bounds of the whole blob means inside the kept bytes too, since the
    // kept bytes reach to the furthest entry end.
    const ByteView content(blob.data.data() + e.offset, static_cast<std::size_t>(e.size));
    if (blake3(content) != e.digest) return Error(fmt::format("hash mismatch for entry {}", path));
  }
  return ok();
}

// The table as the vetting sees it.
std::vector<BundleTableEntry> table_view(ByteView file, const std::vector<TableEntry>& table) {
  std::vector<BundleTableEntry> view;
  view.reserve(table.size());
  for (const auto& e : table) {
    BundleTableEntry entry;
    entry.path = e.path(file);
    entry.kind = e.kind == 0 ? BundleEntryKind::loose_file : BundleEntryKind::grf_entry;
    if (e.grf_name_length > 0) entry.grf_name = e.grf_name(file);
    entry.size = e.size;
    entry.digest = e.digest;
    view.push_back(entry);
  }
  return view;
}

std::uint64_t sum_of_sizes(const std::vector<TableEntry>& table) {
  std::uint64_t sum = 0;
  for (const auto& e : table) sum = e.size > UINT64_MAX - sum ? UINT64_MAX : sum + e.size;
  return sum;
}

}  // namespace

Result<Bundle> read_bundle(ByteView file, const std::optional<PublicKey>& key) {
  BundleReadOptions options;
  options.key = key;
  return read_bundle(file, options);
}

Result<Bundle> read_bundle(ByteView file, const BundleReadOptions& options) {
  const auto& key = options.key;
  if (file.size() < header_size) return Error("zupatch file too small");
  if (!std::equal(magic.begin(), magic.end(), file.begin())) return Error("invalid zupatch magic");
  const Header header = parse_header(file);
  if (header.version != version) return Error(fmt::format("unsupported zupatch version: {}", header.version));
  ZU_TRY_ASSIGN(const std::size_t data_len, data_length(file, header, key));
  if (header.table_end > data_len) return Error("invalid table offset");

  ZU_TRY_ASSIGN(const std::vector<TableEntry> table, read_entry_table(file, header.entry_count, header.table_end));

  if (header.blob_length > data_len - header.table_end) return Error("invalid compressed blob bounds");
  const ByteView compressed =
      file.subspan(static_cast<std::size_t>(header.table_end), static_cast<std::size_t>(header.blob_length));
  const bool signature_checked = (header.flags & signed_flag) != 0 && key.has_value();
  if (options.vet_table) ZU_TRY(options.vet_table(table_view(file, table), signature_checked));

  DecodeLimits limits;
  if (options.cap_unsigned_blob && !signature_checked) limits.max_total = sum_of_sizes(table);
  limits.keep_going = &options.keep_going;
  const std::uint64_t keep = std::min(furthest_end(table), limits.max_total);
  ZU_TRY_ASSIGN(DecompressedBlob blob, decompress_blob(compressed, keep, limits));
  ZU_TRY(check_entries(file, table, blob));

  return BundleBuilder::build(file, table, std::move(blob), signature_checked);
}

}  // namespace zu
