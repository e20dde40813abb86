// Opening an archive reads only its header and table; entries are read when
// asked for.
#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "layout.h"
#include "source.h"
#include "table_parser.h"
#include "zlib_codec.h"
#include "zu/file_in_use.h"
#include "zu/grf.h"
#include "zu/platform/utf8_path.h"

namespace zu {
namespace {

constexpr std::uint64_t read_chunk = std::uint64_t{1} << 20;
// A lying real size must not reserve memory up front.
constexpr std::uint64_t max_reserve = std::uint64_t{64} << 20;

// Inflates `length` bytes at `offset` of the file piece by piece. I/O
// errors come back unchanged (with the read context); zlib errors come
// back in `zlib_error`.
Status inflate_from_file(const GrfSource& source, std::uint64_t offset, std::uint64_t length,
                         const std::function<void(ByteView)>& sink, std::optional<Error>& zlib_error,
                         std::uint64_t* stream_length = nullptr) {
  Bytes buffer(static_cast<std::size_t>(std::min(length, read_chunk)));
  std::uint64_t done = 0;
  std::optional<Error> io_error;
  auto status = grf_zlib::inflate(
      [&]() -> Result<ByteView> {
        if (done == length) return ByteView{};
        const auto n = static_cast<std::size_t>(std::min(length - done, read_chunk));
        if (auto read = source.read(offset + done, std::span(buffer.data(), n)); !read.ok()) {
          io_error = read.error();
          return std::move(read).error();
        }
        done += n;
        return ByteView(buffer.data(), n);
      },
      sink, stream_length);
  if (status.ok()) return ok();
  if (io_error) return std::move(*io_error);
  zlib_error = std::move(status).error();
  return ok();
}

// Inflates a compressed entry piece by piece into `sink`, which sees at most
// the real size. Past the real size only the length is counted: the
// mismatch is reported without holding whatever a broken entry inflates to.
Status inflate_entry_into(const GrfArchive& archive, const GrfEntry& entry, const std::function<void(ByteView)>& sink) {
  std::uint64_t total = 0;
  auto capped = [&](ByteView piece) {
    const auto room = static_cast<std::size_t>(
        std::min<std::uint64_t>(piece.size(), entry.real_size > total ? entry.real_size - total : 0));
    if (room > 0) sink(piece.first(room));
    total += piece.size();
  };
  std::optional<Error> zlib_error;
  if (entry.data) {
    if (auto status = grf_zlib::inflate(*entry.data, capped); !status.ok()) zlib_error = std::move(status).error();
  } else if (!archive.source) {
    return Error(fmt::format("GRF entry {} has no stored bytes", entry.name));
  } else {
    ZU_TRY(inflate_from_file(*archive.source, entry.offset, entry.compressed_size, capped, zlib_error));
  }
  if (zlib_error) return std::move(*zlib_error).context("zlib decompress GRF entry");
  if (total != entry.real_size) {
    return Error(fmt::format("size mismatch for {}: expected {}, got {}", entry.name, entry.real_size, total));
  }
  return ok();
}

// Compressed entries whose stored and real sizes are both at most this are
// inflated in one call: the table gives both sizes, and a whole-buffer
// inflate is two to three times faster than feeding zlib piece by piece.
constexpr std::uint64_t whole_inflate_limit = std::uint64_t{64} << 20;

bool inflates_whole(const GrfEntry& entry) {
  return entry.real_size <= whole_inflate_limit && entry.compressed_size <= whole_inflate_limit;
}

// Inflates a compressed entry in one call into `out` (real_size bytes).
// False when it must go the streaming way: a damaged stream, a size that is
// not the real size, or no stored bytes; the streaming path then gives the
// exact error. I/O errors are returned as they are.
Result<bool> inflate_whole(const GrfArchive& archive, const GrfEntry& entry, std::span<std::uint8_t> out) {
  if (entry.data) return grf_zlib::inflate_exact(*entry.data, out);
  if (!archive.source) return false;
  const auto stored = std::make_unique_for_overwrite<std::uint8_t[]>(entry.compressed_size);
  ZU_TRY(archive.source->read(entry.offset, std::span(stored.get(), entry.compressed_size)));
  return grf_zlib::inflate_exact(ByteView(stored.get(), entry.compressed_size), out);
}

Result<Bytes> inflate_entry(const GrfArchive& archive, const GrfEntry& entry) {
  if (inflates_whole(entry)) {
    Bytes whole(entry.real_size);
    ZU_TRY_ASSIGN(const bool done, inflate_whole(archive, entry, whole));
    if (done) return whole;
  }
  Bytes out;
  out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(entry.real_size, max_reserve)));
  ZU_TRY(inflate_entry_into(archive, entry,
                            [&out](ByteView piece) { out.insert(out.end(), piece.begin(), piece.end()); }));
  return out;
}

// The stored bytes of an uncompressed entry must cover its real size.
Status check_stored_length(const GrfEntry& entry) {
  const std::uint64_t stored = entry.data ? entry.data->size() : entry.compressed_size;
  if (stored < entry.real_size) return Error("truncated uncompressed GRF entry");
  return ok();
}

// Feeds the content of an uncompressed entry to `sink` in pieces of at most
// read_chunk bytes, through one buffer.
Status stream_stored(const GrfArchive& archive, const GrfEntry& entry, const std::function<void(ByteView)>& sink) {
  ZU_TRY(check_stored_length(entry));
  if (entry.data) {
    sink(ByteView(*entry.data).first(entry.real_size));
    return ok();
  }
  if (!archive.source) return Error(fmt::format("GRF entry {} has no stored bytes", entry.name));
  const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(entry.real_size, read_chunk));
  const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(size);
  for (std::uint64_t done = 0; done < entry.real_size;) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(entry.real_size - done, size));
    ZU_TRY(archive.source->read(entry.offset + done, std::span(buffer.get(), n)));
    sink(ByteView(buffer.get(), n));
    done += n;
  }
  return ok();
}

Result<Bytes> read_stored_prefix(const GrfArchive& archive, const GrfEntry& entry, std::uint64_t length) {
  if (entry.data) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(length, entry.data->size()));
    return Bytes(entry.data->begin(), entry.data->begin() + static_cast<std::ptrdiff_t>(n));
  }
  if (!archive.source) return Error(fmt::format("GRF entry {} has no stored bytes", entry.name));
  Bytes out(static_cast<std::size_t>(length));
  ZU_TRY(archive.source->read(entry.offset, out));
  return out;
}

}  // namespace

Error grf_read_error(const std::filesystem::path& path, const std::error_code& ec) {
  return file_error_naming_holders(path, ec, ErrorKind::io).context("read GRF " + platform::path_to_utf8(path));
}

Status GrfSource::read(std::uint64_t offset, std::span<std::uint8_t> out) const {
  if (auto ec = file.read_exact_at(offset, std::as_writable_bytes(out))) return grf_read_error(path, ec);
  return ok();
}

namespace {

Result<GrfArchive> parse_archive(const std::filesystem::path& path) {
  auto source = std::make_shared<GrfSource>();
  source->path = path;
  std::error_code ec;
  source->file = platform::File::open(path, platform::OpenMode::read, ec);
  if (ec) return grf_read_error(path, ec);
  if (auto size_ec = source->file.size(source->size)) return grf_read_error(path, size_ec);
  if (source->size < grf_layout::min_file_size) return Error("GRF too small");

  std::array<std::uint8_t, grf_layout::header_size> header_bytes{};
  ZU_TRY(source->read(0, header_bytes));
  ZU_TRY_ASSIGN(const auto header, grf_layout::parse_header(header_bytes, source->size));

  // The table runs from its offset up to the trailer at the latest; its
  // stream ends where the header's table ends, whatever follows it.
  GrfTableParser parser(header.table_offset, source->size);
  std::optional<Error> zlib_error;
  std::uint64_t table_length = 0;
  ZU_TRY(inflate_from_file(
      *source, header.table_offset, source->size - grf_layout::trailer_size - header.table_offset,
      [&](ByteView piece) { parser.feed(piece); }, zlib_error, &table_length));
  if (zlib_error) return std::move(*zlib_error);
  source->table_offset = header.table_offset;
  source->table_end = header.table_offset + table_length;
  ZU_TRY_ASSIGN(auto entries, parser.finish());

  GrfArchive archive;
  archive.entries = std::move(entries);
  archive.version = header.version;
  archive.source = std::move(source);
  return archive;
}

}  // namespace

Result<std::uint64_t> table_span(const std::filesystem::path& path) {
  std::error_code ec;
  const auto file = platform::File::open(path, platform::OpenMode::read, ec);
  if (ec) return grf_read_error(path, ec);
  std::uint64_t size = 0;
  if (auto size_ec = file.size(size)) return grf_read_error(path, size_ec);
  if (size < grf_layout::min_file_size) return Error("GRF too small", ErrorKind::damaged_archive);
  std::array<std::uint8_t, grf_layout::header_size> header_bytes{};
  if (auto read_ec = file.read_exact_at(0, std::as_writable_bytes(std::span(header_bytes)))) {
    return grf_read_error(path, read_ec);
  }
  ZU_TRY_ASSIGN(const auto header, grf_layout::parse_header(header_bytes, size));
  return size - header.table_offset;
}

Result<GrfArchive> open_archive(const std::filesystem::path& path) {
  auto archive = parse_archive(path);
  // What the file system did not report and the version check did not
  // refuse is the archive's own bytes failing to parse.
  if (!archive.ok() && archive.error().kind() == ErrorKind::ordinary) {
    return std::move(archive).error().with_kind(ErrorKind::damaged_archive);
  }
  return archive;
}

const GrfEntry* find_entry(const GrfArchive& archive, std::string_view name) {
  const auto it = archive.entries.find(normalize_entry_name(name));
  return it == archive.entries.end() ? nullptr : &it->second;
}

Result<Bytes> read_stored_bytes(const GrfArchive& archive, const GrfEntry& entry) {
  return read_stored_prefix(archive, entry, entry.compressed_size);
}

Result<Bytes> read_entry(const GrfArchive& archive, std::string_view name) {
  const GrfEntry* entry = find_entry(archive, name);
  if (entry == nullptr) return Error(fmt::format("entry not found in GRF: {}", name));
  if (entry->real_size == 0) return Bytes{};
  if ((entry->flags & grf_flag_compressed) != 0) return inflate_entry(archive, *entry);
  ZU_TRY(check_stored_length(*entry));
  return read_stored_prefix(archive, *entry, entry->real_size);
}

Result<Digest> hash_entry(const GrfArchive& archive, std::string_view name) {
  const GrfEntry* entry = find_entry(archive, name);
  if (entry == nullptr) return Error(fmt::format("entry not found in GRF: {}", name));
  Blake3Hasher hasher;
  const auto feed = [&hasher](ByteView piece) { hasher.update(piece); };
  if (entry->real_size == 0) return hasher.finalize();
  if ((entry->flags & grf_flag_compressed) != 0) {
    if (inflates_whole(*entry)) {
      const auto content = std::make_unique_for_overwrite<std::uint8_t[]>(entry->real_size);
      ZU_TRY_ASSIGN(const bool done, inflate_whole(archive, *entry, std::span(content.get(), entry->real_size)));
      if (done) {
        hasher.update(ByteView(content.get(), entry->real_size));
        return hasher.finalize();
      }
    }
    ZU_TRY(inflate_entry_into(archive, *entry, feed));
  } else {
    ZU_TRY(stream_stored(archive, *entry, feed));
  }
  return hasher.finalize();
}

Result<Bytes> read_entry(const std::filesystem::path& path, std::string_view name) {
  ZU_TRY_ASSIGN(const auto archive, open_archive(path));
  return read_entry(archive, name);
}

}  // namespace zu
