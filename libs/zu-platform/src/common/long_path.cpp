#include "zu/platform/long_path.h"

#include <algorithm>
#include <vector>

namespace zu::platform {
namespace {

bool is_drive_letter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// The length of "\\server\share" at the start of `path`, or 0 when it does
// not start with a UNC root naming both.
std::size_t unc_root_length(std::wstring_view path) {
  if (path.size() < 5 || path[0] != L'\\' || path[1] != L'\\') return 0;
  const std::size_t server_end = path.find(L'\\', 2);
  if (server_end == std::wstring_view::npos || server_end == 2) return 0;
  std::size_t share_end = path.find(L'\\', server_end + 1);
  if (share_end == std::wstring_view::npos) share_end = path.size();
  if (share_end == server_end + 1) return 0;
  return share_end;
}

// `rest` with repeated separators folded and "." and ".." steps resolved;
// ".." at the top is dropped, as the system does at a root. A trailing
// separator is kept.
std::wstring resolved_steps(std::wstring_view rest) {
  std::vector<std::wstring_view> kept;
  std::size_t start = 0;
  while (start <= rest.size()) {
    const std::size_t end = std::min(rest.find(L'\\', start), rest.size());
    const std::wstring_view step = rest.substr(start, end - start);
    if (step == L"..") {
      if (!kept.empty()) kept.pop_back();
    } else if (!step.empty() && step != L".") {
      kept.push_back(step);
    }
    start = end + 1;
  }
  std::wstring out;
  for (const auto step : kept) {
    out += L'\\';
    out += step;
  }
  const bool folder_mark = !rest.empty() && rest.back() == L'\\';
  if (folder_mark || out.empty()) out += L'\\';
  return out;
}

}  // namespace

std::wstring long_path_form(std::wstring_view path) {
  std::wstring text(path);
  std::replace(text.begin(), text.end(), L'/', L'\\');
  for (const std::wstring_view prefix : {LR"(\\?\)", LR"(\\.\)", LR"(\??\)"}) {
    if (text.starts_with(prefix)) return std::wstring(path);
  }
  std::wstring form;
  if (text.size() >= 3 && is_drive_letter(text[0]) && text[1] == L':' && text[2] == L'\\') {
    form = text.substr(0, 2) + resolved_steps(std::wstring_view(text).substr(2));
    if (form.size() >= long_path_threshold) return LR"(\\?\)" + form;
    return text.size() < long_path_threshold ? std::wstring(path) : form;
  }
  if (const std::size_t root = unc_root_length(text); root != 0) {
    // "\\server\share" without its leading pair, as the UNC form wants it.
    form = text.substr(2, root - 2) + resolved_steps(std::wstring_view(text).substr(root));
    if (form.size() + 2 >= long_path_threshold) return LR"(\\?\UNC\)" + form;
    return text.size() < long_path_threshold ? std::wstring(path) : LR"(\\)" + form;
  }
  return std::wstring(path);
}

}  // namespace zu::platform
