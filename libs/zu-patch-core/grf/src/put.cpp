// Adding or replacing entries: open the archive's index, change it in
// memory, rewrite the archive once.
#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "layout.h"
#include "leftover.h"
#include "source.h"
#include "zlib_codec.h"
#include "zu/grf.h"
#include "zu/log.h"
#include "zu/parallel.h"
#include "zu/platform/file_system.h"
#include "zu/platform/utf8_path.h"

namespace zu {
namespace {

// The archive a put starts from: the existing one, or a new empty one when
// the file's metadata cannot be read (it does not exist).
Result<GrfArchive> load_or_new(const std::filesystem::path& path) {
  std::error_code ec;
  const auto status = platform::file_system::status(path, ec);
  if (ec || status.type() == std::filesystem::file_type::not_found) return GrfArchive{};
  return open_archive(path);
}

std::uint64_t data_area_size(const GrfArchive& archive) {
  std::uint64_t size = 0;
  for (const auto& [name, entry] : archive.entries) size += grf_layout::round_up(entry.compressed_size);
  return size;
}

// Records with both sizes 0 are skipped when an archive is read, so an empty
// entry put before the last one of a batch would be gone after the next
// single put: the batch drops it too, to write the same file.
void drop_empty_entries_except(GrfArchive& archive, const std::string& keep) {
  std::erase_if(archive.entries, [&](const auto& item) {
    const GrfEntry& e = item.second;
    return e.compressed_size == 0 && e.real_size == 0 && item.first != keep;
  });
}

// Upper bound on the threads that compress new entries.
constexpr unsigned max_compress_threads = 8;

// make_entry() for every new entry, in order. Compressing at level 6 is the
// slow part of a put and the entries are independent, so they are shared
// out among a few threads, each with its own maker; each result is the same
// as from one thread. An exception (out of memory) stops the work and
// reaches the caller as it would without threads.
std::vector<Result<GrfEntry>> make_entries(std::span<const GrfNewEntry> entries) {
  std::vector<std::optional<Result<GrfEntry>>> made(entries.size());
  const std::size_t threads = std::min<std::size_t>(hardware_threads(), max_compress_threads);
  std::vector<GrfEntryMaker> makers(worker_count(entries.size(), threads));
  for_each_index_on_workers(
      entries.size(),
      [&](std::size_t i, std::size_t worker) { made[i] = makers[worker].make(entries[i].name, entries[i].content); },
      threads);
  std::vector<Result<GrfEntry>> out;
  out.reserve(made.size());
  for (auto& m : made) out.push_back(std::move(*m));
  return out;
}

Status write_and_replace(GrfArchive archive, const std::filesystem::path& path, bool atomic) {
  if (!atomic) {
    remove_cut_short_copy(path);  // an atomic write replaces it with its own
    return write_archive(archive, path);
  }
  const auto tmp = atomic_temp_path(path);
  ZU_TRY(write_archive(archive, tmp));
  archive.source.reset();  // close the old file before it is replaced
  if (auto ec = platform::replace_file(tmp, path)) return Error(ec.message());
  return ok();
}

}  // namespace

struct GrfEntryMaker::State {
  grf_zlib::Deflater deflater;
};

GrfEntryMaker::GrfEntryMaker() : state_(std::make_unique<State>()) {}
GrfEntryMaker::~GrfEntryMaker() = default;
GrfEntryMaker::GrfEntryMaker(GrfEntryMaker&&) noexcept = default;
GrfEntryMaker& GrfEntryMaker::operator=(GrfEntryMaker&&) noexcept = default;

namespace {

// The entry for `content`; content kept as it is is taken from `owned` when
// the caller hands its bytes over (`content` then views them), else copied.
Result<GrfEntry> make_with(grf_zlib::Deflater& deflater, std::string_view name, ByteView content, Bytes* owned) {
  GrfEntry entry;
  entry.name = normalize_entry_name(name);
  if (content.size() > std::numeric_limits<std::uint32_t>::max()) {
    return Error(fmt::format("GRF entry {} too large", entry.name));
  }
  entry.flags = grf_flag_file;
  entry.real_size = static_cast<std::uint32_t>(content.size());
  if (content.empty()) {
    entry.data = Bytes{};
    return entry;
  }
  ZU_TRY_ASSIGN(auto stream, deflater.deflate_if_shorter(content));
  if (stream) {
    entry.data = std::move(*stream);
    entry.flags |= grf_flag_compressed;
  } else {
    entry.data = owned != nullptr ? std::move(*owned) : Bytes(content.begin(), content.end());
  }
  entry.compressed_size = static_cast<std::uint32_t>(entry.data->size());
  entry.aligned_size = static_cast<std::uint32_t>(grf_layout::round_up(entry.compressed_size));
  return entry;
}

}  // namespace

Result<GrfEntry> GrfEntryMaker::make(std::string_view name, ByteView content) {
  return make_with(state_->deflater, name, content, nullptr);
}

Result<GrfEntry> GrfEntryMaker::make(std::string_view name, Bytes&& content) {
  return make_with(state_->deflater, name, content, &content);
}

void GrfEntryMaker::release_output_room() { state_->deflater.release_room(); }

Result<GrfEntry> make_entry(std::string_view name, ByteView content) { return GrfEntryMaker().make(name, content); }

std::filesystem::path atomic_temp_path(const std::filesystem::path& archive) {
  auto tmp = archive;
  tmp.replace_extension("grf.tmp");
  return tmp;
}

GrfPutResult put_entries(const std::filesystem::path& path, std::span<const GrfNewEntry> entries, bool atomic) {
  if (entries.empty()) return {};
  return put_made_entries(path, make_entries(entries), atomic);
}

GrfPutResult put_made_entries(const std::filesystem::path& path, std::vector<Result<GrfEntry>> made, bool atomic) {
  if (made.empty()) return {};
  auto loaded = load_or_new(path);
  if (!loaded.ok()) return {0, std::move(loaded).error()};
  GrfArchive archive = std::move(loaded).value();

  // Apply in order; the first entry that cannot be added stops the batch,
  // and the ones before it are still written.
  std::uint64_t data_size = data_area_size(archive);
  std::size_t applied = 0;
  Status stopped;
  std::string last_name;
  for (auto& m : made) {
    if (!m.ok()) {
      stopped = std::move(m).error();
      break;
    }
    GrfEntry& entry = *m;
    const auto old = archive.entries.find(entry.name);
    const std::uint64_t replaced = old == archive.entries.end() ? 0 : grf_layout::round_up(old->second.compressed_size);
    const std::uint64_t grown = data_size - replaced + grf_layout::round_up(entry.compressed_size);
    if (grf_layout::header_size + grown > std::numeric_limits<std::uint32_t>::max()) {
      stopped = Error("GRF archive too large");
      break;
    }
    data_size = grown;
    last_name = entry.name;
    archive.entries.insert_or_assign(entry.name, std::move(entry));
    ++applied;
  }
  if (applied == 0) return {0, std::move(stopped)};

  drop_empty_entries_except(archive, last_name);
  const auto entry_count = archive.entries.size();
  if (auto written = write_and_replace(std::move(archive), path, atomic); !written.ok()) {
    return {0, std::move(written).error()};
  }
  log::get("zu_patch_core::grf")
      ->debug("{}: {} of {} entries put ({}), {} entries in the archive", platform::path_to_utf8(path), applied,
              made.size(), atomic ? "atomic" : "in place", entry_count);
  return {applied, std::move(stopped)};
}

GrfPutResult update_entries(const std::filesystem::path& path, std::span<const GrfNewEntry> entries, bool atomic) {
  if (entries.empty()) return {};
  return update_made_entries(path, make_entries(entries), atomic);
}

Status put_entry(const std::filesystem::path& path, std::string_view name, ByteView content, bool atomic) {
  const GrfNewEntry entry{name, content};
  return put_entries(path, std::span(&entry, 1), atomic).status;
}

}  // namespace zu
