#include "EntryPath.h"

#include <set>

namespace klp::extract {
namespace {

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

bool SameLetters(const std::u16string& text, size_t begin, size_t end, const char16_t* word) {
  for (; begin < end && *word; ++begin, ++word) {
    if (Upper(text[begin]) != *word) return false;
  }
  return begin == end && !*word;
}

// Windows opens a device for these names in any folder, whatever extension
// follows ("nul.txt", "COM1.log"): the part before the first dot, trailing
// blanks dropped, decides. Digits 1-9 and the superscripts ¹²³ count.
bool IsDeviceName(const std::u16string& name, size_t begin, size_t end) {
  size_t stem = begin;
  while (stem < end && name[stem] != u'.') ++stem;
  while (stem > begin && name[stem - 1] == u' ') --stem;
  for (const char16_t* device : {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"}) {
    if (SameLetters(name, begin, stem, device)) return true;
  }
  if (stem - begin != 4) return false;
  const char16_t digit = name[begin + 3];
  const bool numbered = (digit >= u'1' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' ||
                        digit == u'\u00B3';
  return numbered && (SameLetters(name, begin, begin + 3, u"COM") || SameLetters(name, begin, begin + 3, u"LPT"));
}

bool IsSafeComponent(const std::u16string& name, size_t begin, size_t end) {
  if (begin == end || IsDeviceName(name, begin, end)) return false;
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

namespace {

// The name as Windows would match it: components joined by "/", ASCII upper
// case, each component's trailing dots and blanks gone, and every character
// beyond ASCII the same one (Windows folds their case by a table this
// portable code does not carry, so such names are taken to meet when the
// rest matches); `parents` receives the key of each parent folder.
std::u16string PathKey(const std::u16string& name, std::vector<std::u16string>* parents) {
  std::u16string key;
  parents->clear();
  size_t begin = 0;
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i != name.size() && !IsSeparator(name[i])) continue;
    size_t end = i;
    while (end > begin && (name[end - 1] == u'.' || name[end - 1] == u' ')) --end;
    if (!key.empty()) {
      parents->push_back(key);
      key += u'/';
    }
    for (size_t k = begin; k < end; ++k) key += name[k] < 0x80 ? Upper(name[k]) : u'\uFFFF';
    begin = i + 1;
  }
  return key;
}

}  // namespace

bool EntriesLandApart(const std::vector<std::u16string>& names, const std::vector<bool>& isFolder) {
  std::set<std::u16string> files;
  std::set<std::u16string> folders;
  std::vector<std::u16string> parents;
  for (size_t i = 0; i < names.size(); ++i) {
    std::u16string key = PathKey(names[i], &parents);
    folders.insert(parents.begin(), parents.end());
    if (isFolder[i]) {
      folders.insert(std::move(key));
    } else if (!files.insert(std::move(key)).second) {
      return false;
    }
  }
  for (const std::u16string& folder : folders) {
    if (files.count(folder) != 0) return false;
  }
  return true;
}

}  // namespace klp::extract
