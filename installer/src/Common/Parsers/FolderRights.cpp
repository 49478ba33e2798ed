/*
 * Reads a folder's security descriptor in text form (SDDL) and judges whether anyone but
 * administrators could tamper with the folder. ReadFolderDescriptor cuts the text with Split and
 * passes each bracketed entry of the access list to AddEntry, which gathers two masks: what others
 * may do to the folder itself, and what is handed down to things made inside.
 * ProtectsInstallFolder and FixesPathFolder then only test that result. Text that cannot be parsed
 * gives no descriptor at all, and denials are not subtracted from the masks.
 */
#include "FolderRights.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <iterator>

namespace klp {
namespace {

constexpr uint32_t kEverything = 0xFFFFFFFFu;
constexpr uint32_t kReadControl = 0x20000;

// ACE flags that matter: inherited by files (OI), by folders (CI), and
// not applying to the folder itself (IO).
constexpr uint32_t kObjectInherit = 1, kContainerInherit = 2, kInheritOnly = 4;

// A two-letter code, null-terminated so that it compares directly with a string view, and the bits
// it stands for.
struct Letters {
  wchar_t text[3];
  uint32_t value;
};

// Generic rights as they apply to files and folders.
constexpr uint32_t kFileAll = 0x1F01FF, kFileRead = 0x120089, kFileWrite = 0x120116, kFileExecute = 0x1200A0;

// Kept apart from the flag table because FA and CR occur in both with different meanings.
constexpr Letters kRights[] = {
    {L"GA", kFileAll},   {L"GR", kFileRead}, {L"GW", kFileWrite}, {L"GX", kFileExecute}, {L"FA", kFileAll},
    {L"FR", kFileRead},  {L"FW", kFileWrite}, {L"FX", kFileExecute}, {L"RC", kReadControl},
    {L"SD", access::kDelete}, {L"WD", access::kWriteDac}, {L"WO", access::kWriteOwner},
    {L"CC", 0x1},        {L"DC", 0x2},       {L"LC", 0x4},        {L"SW", 0x8},          {L"RP", 0x10},
    {L"WP", 0x20},       {L"DT", 0x40},      {L"LO", 0x80},       {L"CR", 0x100},        {L"KA", 0xF003F},
    {L"KR", 0x20019},    {L"KW", 0x20006},   {L"KX", 0x20019},    {L"NR", 0x1},          {L"NW", 0x2},
    {L"NX", 0x4},
};

// Generic bits given as a number are mapped as the letters are.
uint32_t MapGeneric(uint32_t mask) {
  // The top four bits are the generic rights; they are cleared and replaced by the file rights
  // they stand for. 0xA0000000 (read and execute) becomes 0x120089 | 0x1200A0 = 0x1200A9.
  uint32_t mapped = mask & 0x0FFFFFFF;
  if (mask & 0x10000000) mapped |= kFileAll;
  if (mask & 0x20000000) mapped |= kFileExecute;
  if (mask & 0x40000000) mapped |= kFileWrite;
  if (mask & 0x80000000) mapped |= kFileRead;
  return mapped;
}

// Codes with value 0 do not change the result but must be listed, since ReadLetters refuses a code
// it does not find.
constexpr Letters kFlags[] = {{L"OI", kObjectInherit}, {L"CI", kContainerInherit}, {L"IO", kInheritOnly},
                              {L"NP", 0}, {L"ID", 0}, {L"SA", 0}, {L"FA", 0}, {L"TP", 0}, {L"CR", 0}};

// Reads codes two letters at a time and combines their bits: "OICI" gives 1 | 2 = 3. Empty text
// gives 0, while an odd length or an unknown code gives nothing.
std::optional<uint32_t> ReadLetters(std::wstring_view text, const Letters* table, size_t count) {
  if (text.size() % 2) return std::nullopt;
  uint32_t value = 0;
  for (size_t i = 0; i < text.size(); i += 2) {
    const auto* end = table + count;
    const auto* found = std::find_if(table, end, [&](const Letters& l) { return text.substr(i, 2) == l.text; });
    if (found == end) return std::nullopt;
    value |= found->value;
  }
  return value;
}

std::optional<uint32_t> ReadRights(std::wstring_view text) {
  if (text.size() > 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) {
    uint32_t value = 0;
    for (wchar_t c : text.substr(2)) {
      // Checked before the multiplication, so a further digit cannot push bits out of the 32.
      // 0x80000000 still passes; a ninth significant digit is refused.
      if (!std::iswxdigit(c) || value > 0x0FFFFFFF) return std::nullopt;
      value = value * 16 + static_cast<uint32_t>(std::iswdigit(c) ? c - L'0' : std::towlower(c) - L'a' + 10);
    }
    return MapGeneric(value);
  }
  return ReadLetters(text, kRights, std::size(kRights));
}

bool SameSid(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) { return std::towupper(x) == std::towupper(y); });
}

constexpr wchar_t kTrustedInstaller[] = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

// SYSTEM, Administrators, TrustedInstaller, the creator of what is made
// inside (who needs the right to add, which the checks deny to everyone
// else), and whoever the caller names.
bool IsAdministrator(std::wstring_view sid, const std::vector<std::wstring>& administrators) {
  // Each account but TrustedInstaller is listed both as letters and as a number, as the text may
  // hold either form.
  for (std::wstring_view known : {L"SY", L"S-1-5-18", L"BA", L"S-1-5-32-544", kTrustedInstaller, L"CO", L"S-1-3-0"}) {
    if (SameSid(sid, known)) return true;
  }
  return std::any_of(administrators.begin(), administrators.end(),
                     [&](const std::wstring& admin) { return SameSid(sid, admin); });
}

bool IsOwnerRights(std::wstring_view sid) { return SameSid(sid, L"OW") || SameSid(sid, L"S-1-3-4"); }

// The parts of "O:..G:..D:..S:..": a tag letter and ':' outside brackets.
struct Parts {
  // Absent and empty differ: an empty access list grants nobody anything, while a missing one is
  // read as open to everyone.
  std::optional<std::wstring_view> owner, dacl;
};

// In "O:BAG:SYD:(A;;FA;;;BA)" the owner part ends before "G:", giving "BA". Text with an unknown
// tag, or without a colon after the tag, is refused.
std::optional<Parts> Split(std::wstring_view sddl) {
  Parts parts;
  size_t i = 0;
  while (i < sddl.size()) {
    if (i + 1 >= sddl.size() || sddl[i + 1] != L':') return std::nullopt;
    const wchar_t tag = sddl[i];
    size_t end = i + 2;
    int depth = 0;
    for (; end < sddl.size(); ++end) {
      if (sddl[end] == L'(') ++depth;
      if (sddl[end] == L')') --depth;
      // Only at depth 0, so a colon inside an entry does not start a new part.
      if (depth == 0 && end + 1 < sddl.size() && sddl[end + 1] == L':' && wcschr(L"OGDS", sddl[end])) break;
    }
    const std::wstring_view value = sddl.substr(i + 2, end - i - 2);
    if (tag == L'O') parts.owner = value;
    else if (tag == L'D') parts.dacl = value;
    else if (tag != L'G' && tag != L'S') return std::nullopt;
    i = end;
  }
  return parts;
}

// Empty fields are kept, so the positions hold: "A;;FA;;;BA" gives six, with the rights at 2 and
// the account at 5. The views point into the caller's text.
std::vector<std::wstring_view> Fields(std::wstring_view ace) {
  std::vector<std::wstring_view> fields;
  size_t start = 0;
  for (size_t semicolon; (semicolon = ace.find(L';', start)) != std::wstring_view::npos; start = semicolon + 1) {
    fields.push_back(ace.substr(start, semicolon - start));
  }
  fields.push_back(ace.substr(start));
  return fields;
}

// Adds what one "(type;flags;rights;object;inherited object;sid...)" entry
// grants to someone else. False for an entry it cannot read.
bool AddEntry(std::wstring_view ace, bool ownerIsAdministrator, const std::vector<std::wstring>& administrators,
              FolderDescriptor& folder) {
  const std::vector<std::wstring_view> fields = Fields(ace);
  if (fields.size() < 6) return false;
  const std::optional<uint32_t> flags = ReadLetters(fields[1], kFlags, std::size(kFlags));
  const std::optional<uint32_t> rights = ReadRights(fields[2]);
  if (!flags || !rights) return false;
  const std::wstring_view type = fields[0], sid = fields[5];
  if (type == L"D" || type == L"OD" || type == L"XD") return true;  // a denial never grants
  // An OWNER RIGHTS entry applies to whoever owns the folder, so it is trusted just when the owner
  // is.
  const bool trusted = IsOwnerRights(sid) ? ownerIsAdministrator : IsAdministrator(sid, administrators);
  if (trusted) return true;
  // The two tests are independent: an entry with OICI counts in both masks, one with OICIIO only
  // in the inherited one, one without flags only on the folder itself.
  if (!(*flags & kInheritOnly)) folder.othersOnItself |= *rights;
  if (*flags & (kObjectInherit | kContainerInherit)) folder.othersInherited |= *rights;
  return true;
}

bool HasOwnerRightsEntry(std::wstring_view dacl) {
  for (size_t open = dacl.find(L'('); open != std::wstring_view::npos; open = dacl.find(L'(', open + 1)) {
    const size_t close = dacl.find(L')', open);
    const std::vector<std::wstring_view> fields = Fields(dacl.substr(open + 1, close - open - 1));
    if (fields.size() >= 6 && IsOwnerRights(fields[5])) return true;
  }
  return false;
}

}  // namespace

std::optional<FolderDescriptor> ReadFolderDescriptor(std::wstring_view sddl,
                                                     const std::vector<std::wstring>& administrators) {
  const std::optional<Parts> parts = Split(sddl);
  if (!parts) return std::nullopt;
  FolderDescriptor folder;
  // A descriptor that names no owner counts as not owned by administrators.
  folder.ownedByAdministrators = parts->owner && IsAdministrator(*parts->owner, administrators);
  // With no access list Windows lets everyone do everything, so a missing part is treated like the
  // explicit marker.
  const std::wstring_view dacl = parts->dacl.value_or(L"NO_ACCESS_CONTROL");
  const size_t first = dacl.find(L'(');
  const std::wstring_view flags = dacl.substr(0, first);
  if (flags.find(L"NO_ACCESS_CONTROL") != std::wstring_view::npos) {
    folder.othersOnItself = folder.othersInherited = kEverything;
    return folder;
  }
  // An owner may always read and change the rights, unless an OWNER
  // RIGHTS entry says otherwise.
  if (!folder.ownedByAdministrators && !HasOwnerRightsEntry(dacl)) folder.othersOnItself |= kReadControl | access::kWriteDac;
  // A list without entries, such as "D:P", skips the loop and adds nothing for others.
  for (size_t open = first; open != std::wstring_view::npos; open = dacl.find(L'(', open)) {
    const size_t close = dacl.find(L')', open);
    if (close == std::wstring_view::npos) return std::nullopt;
    // One unreadable entry rejects the whole descriptor, because what it grants would be missing
    // from the masks.
    if (!AddEntry(dacl.substr(open + 1, close - open - 1), folder.ownedByAdministrators, administrators, folder)) {
      return std::nullopt;
    }
    open = close + 1;
  }
  return folder;
}

// Inherited rights count as well, because they would apply to files and folders made inside.
// Rights outside `kChanges`, such as reading, do not matter.
bool ProtectsInstallFolder(const FolderDescriptor& folder) {
  constexpr uint32_t kChanges = access::kAddFile | access::kAddSubfolder | access::kDeleteChild | access::kDelete |
                                access::kWriteDac | access::kWriteOwner;
  return folder.ownedByAdministrators && ((folder.othersOnItself | folder.othersInherited) & kChanges) == 0;
}

// Asks whether others could remove, rename or take over this folder as a step of a path; a null
// `parent` marks a drive's root. Unlike ProtectsInstallFolder, it lets others add files and
// ignores inherited rights.
bool FixesPathFolder(const FolderDescriptor& folder, const FolderDescriptor* parent) {
  constexpr uint32_t kRightsChange = access::kWriteDac | access::kWriteOwner;
  // A drive's root cannot be removed or renamed, whoever may try.
  const uint32_t forbidden = parent ? access::kDelete | kRightsChange : kRightsChange;
  if (!folder.ownedByAdministrators || (folder.othersOnItself & forbidden)) return false;
  // The right to delete children on the parent is enough to remove this folder whatever its own
  // entries say, so the parent is tested too, along with the rights that would let others grant
  // themselves that.
  return !parent ||
         (parent->ownedByAdministrators && (parent->othersOnItself & (access::kDeleteChild | kRightsChange)) == 0);
}

}  // namespace klp
