#include "zu/bundle.h"

#include "bundle_builder.h"

namespace zu {

// Everything the entries point into. It sits behind a pointer, so moving a
// Bundle never moves the bytes.
struct Bundle::Storage {
  platform::PageBuffer blob;
  std::vector<char> names;
};

Bundle::Bundle() : storage_(std::make_unique<Storage>()) {}
Bundle::Bundle(Bundle&&) noexcept = default;
Bundle& Bundle::operator=(Bundle&&) noexcept = default;
Bundle::~Bundle() = default;

Bundle BundleBuilder::build(ByteView file, const std::vector<TableEntry>& table, DecompressedBlob blob,
                            bool signature_checked) {
  Bundle bundle;
  bundle.signature_checked_ = signature_checked;
  Bundle::Storage& storage = *bundle.storage_;
  storage.blob = std::move(blob.data);
  bundle.decompressed_size_ = blob.total;

  // All names in one block, sized first so that it never moves.
  std::size_t names_length = 0;
  for (const auto& e : table) names_length += e.path_length + e.grf_name_length;
  storage.names.reserve(names_length);
  const auto keep_name = [&storage](std::string_view name) {
    const std::size_t at = storage.names.size();
    storage.names.insert(storage.names.end(), name.begin(), name.end());
    return std::string_view(storage.names.data() + at, name.size());
  };

  bundle.entries_.reserve(table.size());
  for (const auto& e : table) {
    BundleEntry entry;
    entry.path = keep_name(e.path(file));
    entry.kind = e.kind == 0 ? BundleEntryKind::loose_file : BundleEntryKind::grf_entry;
    if (e.grf_name_length > 0) entry.grf_name = keep_name(e.grf_name(file));
    entry.content = ByteView(storage.blob.data() + e.offset, static_cast<std::size_t>(e.size));
    entry.digest = e.digest;
    bundle.entries_.push_back(entry);
  }
  return bundle;
}

}  // namespace zu
