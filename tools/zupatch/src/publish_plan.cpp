#include "publish_plan.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "zu/hash.h"

namespace zupatch {
namespace {

constexpr std::string_view default_group = "main";

bool glob(std::string_view p, std::string_view s) {
  if (p.empty()) return s.empty();
  if (p.substr(0, 2) == "**") {
    for (std::size_t i = 0; i <= s.size(); ++i) {
      if (glob(p.substr(2), s.substr(i))) return true;
    }
    return false;
  }
  if (p[0] == '*') {
    for (std::size_t i = 0; i <= s.size(); ++i) {
      if (glob(p.substr(1), s.substr(i))) return true;
      if (i < s.size() && s[i] == '/') break;
    }
    return false;
  }
  if (s.empty()) return false;
  if (p[0] == '?' ? s[0] == '/' : p[0] != s[0]) return false;
  return glob(p.substr(1), s.substr(1));
}

bool matches_any(const std::vector<std::string>& patterns, std::string_view path) {
  return std::any_of(patterns.begin(), patterns.end(), [&](const auto& p) { return path_matches(p, path); });
}

bool valid_group_name(std::string_view name) {
  return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

// Where a source goes: a GRF entry of the first rule whose folder holds it,
// else a loose file under its own path.
void place(const ReleaseDescription& d, std::string_view source, PlannedFile& out) {
  for (const auto& rule : d.grf) {
    std::string from = rule.from;
    while (!from.empty() && from.back() == '/') from.pop_back();
    if (source.size() > from.size() + 1 && source.substr(0, from.size()) == from && source[from.size()] == '/') {
      const std::string_view rest = source.substr(from.size() + 1);
      out.target = zu::FileTarget::grf;
      out.grf = rule.archive;
      out.path = rule.prefix.empty() ? std::string(rest) : fmt::format("{}/{}", rule.prefix, rest);
      return;
    }
  }
  out.target = zu::FileTarget::filesystem;
  out.path = std::string(source);
}

// A bundle ends after a file its path picks (with a chance in proportion to
// the file's size, so bundles average half the size limit) or when the next
// file would take it past the limit. The cut points depend on the paths
// near them only, so adding or changing a file leaves the other bundles of
// the group as they were.
bool picked_as_end(std::string_view path, std::uint64_t size, std::uint64_t limit) {
  const zu::Digest digest = zu::blake3(zu::as_bytes(path));
  const std::uint64_t draw =
      (std::uint64_t{digest[0]} << 24) | (std::uint64_t{digest[1]} << 16) | (std::uint64_t{digest[2]} << 8) | digest[3];
  const std::uint64_t half = std::max<std::uint64_t>(limit / 2, 1);
  if (size >= half) return true;
  return draw < (size << 32) / half;
}

std::string plain_hash(std::string_view hash) {
  std::string out(hash);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
  if (out.starts_with("blake3:")) out.erase(0, 7);
  return out;
}

using ItemKey = std::tuple<zu::FileTarget, std::string, std::string>;  // target, archive, path

// Marks the files that stay in their previous bundle (see plan_publish) and
// lists the bundles kept.
void keep_unchanged(const ReleaseDescription& d, const std::vector<SourceFile>& sources,
                    const PreviousPublication& previous, PublishPlan& plan) {
  std::map<ItemKey, const zu::ManifestFile*> before;
  for (const auto& f : previous.manifest.files) {
    const std::string grf =
        f.target == zu::FileTarget::grf ? f.target_grf.value_or(previous.manifest.default_grf) : std::string();
    before.emplace(ItemKey{f.target, grf, f.path}, &f);
  }
  // The entries of each previous bundle, to check that it still holds a file.
  std::map<std::string, std::set<std::tuple<zu::FileTarget, std::string, std::string, std::string>>> held;
  std::map<std::string, std::uint64_t> content;
  for (const auto& [name, entries] : previous.bundles) {
    auto& set = held[name];
    auto& bytes = content[name];
    for (const auto& e : entries) {
      set.emplace(e.target, e.grf, e.path, e.hash);
      bytes += e.size;
    }
  }
  std::map<std::string, std::uint64_t> live;
  std::vector<std::string> candidate(plan.files.size());
  for (std::size_t i = 0; i < plan.files.size(); ++i) {
    const auto& f = plan.files[i];
    if (f.delivery != zu::DeliveryKind::bundle) continue;
    const auto it = before.find(ItemKey{f.target, f.grf, f.path});
    if (it == before.end()) continue;
    const zu::ManifestFile& old = *it->second;
    const std::string hash = plain_hash(sources[f.source].hash);
    if (old.delivery != zu::DeliveryKind::bundle || !old.bundle || plain_hash(old.hash) != hash) continue;
    const auto bundle = held.find(*old.bundle);
    if (bundle == held.end() || !bundle->second.contains({f.target, f.grf, f.path, hash})) continue;
    candidate[i] = *old.bundle;
    live[*old.bundle] += sources[f.source].size;
  }
  for (const auto& [name, live_bytes] : live) {
    // Below the threshold the bundle is given up: its live files join the
    // new ones.
    if (live_bytes * 100 < std::uint64_t{d.repack_below_percent} * content[name]) continue;
    plan.kept.push_back({name, live_bytes, content[name]});
  }
  for (std::size_t i = 0; i < plan.files.size(); ++i) {
    if (candidate[i].empty()) continue;
    const auto kept =
        std::find_if(plan.kept.begin(), plan.kept.end(), [&](const auto& k) { return k.name == candidate[i]; });
    if (kept != plan.kept.end()) plan.files[i].kept_bundle = candidate[i];
  }
}

}  // namespace

bool path_matches(std::string_view pattern, std::string_view path) {
  if (pattern.find_first_of("*?") == std::string_view::npos) {
    while (!pattern.empty() && pattern.back() == '/') pattern.remove_suffix(1);
    return path == pattern ||
           (path.size() > pattern.size() && path.substr(0, pattern.size()) == pattern && path[pattern.size()] == '/');
  }
  return glob(pattern, path);
}

zu::Result<PublishPlan> plan_publish(const ReleaseDescription& d, const std::vector<SourceFile>& sources,
                                     const PreviousPublication* previous) {
  for (const auto& g : d.groups) {
    if (!valid_group_name(g.name)) {
      return zu::Error(fmt::format("group name \"{}\" must be letters, digits, '-' or '_'", g.name));
    }
  }
  std::vector<std::size_t> order(sources.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](auto a, auto b) { return sources[a].path < sources[b].path; });

  PublishPlan plan;
  std::set<std::tuple<zu::FileTarget, std::string, std::string>> taken;
  for (const std::size_t i : order) {
    const std::string& path = sources[i].path;
    if (matches_any(d.exclude, path)) continue;
    PlannedFile f;
    f.source = i;
    place(d, path, f);
    if (!taken.emplace(f.target, f.grf, f.path).second) {
      return zu::Error(fmt::format("two files are published as {}{}", f.grf.empty() ? "" : f.grf + ":", f.path));
    }
    f.delivery = matches_any(d.raw, path) ? zu::DeliveryKind::raw : zu::DeliveryKind::bundle;
    f.group = std::string(default_group);
    for (const auto& g : d.groups) {
      if (matches_any(g.match, path)) {
        f.group = g.name;
        break;
      }
    }
    plan.files.push_back(std::move(f));
  }

  if (previous != nullptr && d.incremental) keep_unchanged(d, sources, *previous, plan);

  // Per group, in path order: cut what is not kept into bundles.
  std::map<std::string, std::vector<std::size_t>> by_group;
  for (std::size_t i = 0; i < plan.files.size(); ++i) {
    const auto& f = plan.files[i];
    if (f.delivery == zu::DeliveryKind::bundle && f.kept_bundle.empty()) by_group[f.group].push_back(i);
  }
  for (const auto& [group, members] : by_group) {
    PlannedBundle current{group, {}};
    std::uint64_t size = 0;
    for (const std::size_t i : members) {
      const auto& source = sources[plan.files[i].source];
      if (!current.files.empty() && size + source.size > d.bundle_size) {
        plan.bundles.push_back(std::move(current));
        current = {group, {}};
        size = 0;
      }
      current.files.push_back(i);
      size += source.size;
      if (picked_as_end(source.path, source.size, d.bundle_size)) {
        plan.bundles.push_back(std::move(current));
        current = {group, {}};
        size = 0;
      }
    }
    if (!current.files.empty()) plan.bundles.push_back(std::move(current));
  }

  // Inside a bundle: loose files first, then each archive's entries together,
  // so the updater rewrites each archive once per bundle.
  for (auto& bundle : plan.bundles) {
    std::stable_sort(bundle.files.begin(), bundle.files.end(), [&](auto a, auto b) {
      const auto& x = plan.files[a];
      const auto& y = plan.files[b];
      return std::tie(x.target, x.grf, x.path) < std::tie(y.target, y.grf, y.path);
    });
  }
  return plan;
}

std::string bundle_name(std::string_view group, std::string_view bundle_hash_hex) {
  return fmt::format("bundles/{}-{}.zpk", group, bundle_hash_hex.substr(0, 16));
}

std::string raw_name(std::string_view hash_hex) { return fmt::format("raw/{}", hash_hex); }

}  // namespace zupatch
