// Assembles a Bundle from a checked table and its decompressed blob.
#pragma once

#include <vector>

#include "blob_decompressor.h"
#include "entry_table.h"
#include "zu/bundle.h"

namespace zu {

class BundleBuilder {
 public:
  // Copies the names out of `file` (the content stays in `blob`) and returns
  // the bundle that owns both.
  static Bundle build(ByteView file, const std::vector<TableEntry>& table, DecompressedBlob blob, bool signature_checked);
};

}  // namespace zu
