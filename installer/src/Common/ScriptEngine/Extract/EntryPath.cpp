#include "EntryPath.h"

namespace klp::extract {
namespace {

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

bool IsSafeComponent(const std::u16string& name, size_t begin, size_t end) {
  if (begin == end) return false;
  for (size_t i = begin; i < end; ++i) {
    if (name[i] != u'.' && name[i] != u' ') return true;
  }
  return false;
}

}  // namespace

bool IsSafeEntryName(const std::u16string& name) {
  if (name.find(u':') != std::u16string::npos) return false;
  size_t begin = 0;
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || IsSeparator(name[i])) {
      if (!IsSafeComponent(name, begin, i)) return false;
      begin = i + 1;
    }
  }
  return true;
}

std::u16string JoinEntryPath(const std::u16string& destination, const std::u16string& name,
                             std::vector<size_t>* folderEnds) {
  std::u16string path = destination;
  path += u'\\';
  folderEnds->clear();
  for (char16_t c : name) {
    if (c == u'/') {
      folderEnds->push_back(path.size());
      c = u'\\';
    }
    path += c;
  }
  return path;
}

}  // namespace klp::extract
