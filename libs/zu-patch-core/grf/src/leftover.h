// What a whole rewrite of an archive cut short (killed, a power cut during a
// compaction or an atomic write) leaves beside it.
#pragma once

#include <filesystem>

namespace zu {

// Deletes the archive's temporary copy (atomic_temp_path()) when it is a
// file or a link (the link itself); a folder of that name stays. As large as
// the archive, it would otherwise take its room until the next compaction.
// Failures are ignored: the write that follows goes on without it.
void remove_cut_short_copy(const std::filesystem::path& archive);

}  // namespace zu
