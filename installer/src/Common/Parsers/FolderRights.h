// Who besides the administrators may change a folder, read from its
// security descriptor as the system writes it out (SDDL: owner and DACL).
// The elevated installer and uninstaller run what they find in the install
// folder: whoever can add or swap a file there, or rename a folder on the
// way to it, decides what runs with administrator rights. Portable: no
// system headers, so it is tested natively with real folders' descriptors.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace klp {

// File and folder access bits as the system numbers them.
namespace access {
constexpr uint32_t kAddFile = 0x2;          // FILE_ADD_FILE, FILE_WRITE_DATA on a file
constexpr uint32_t kAddSubfolder = 0x4;     // FILE_ADD_SUBDIRECTORY, FILE_APPEND_DATA on a file
constexpr uint32_t kDeleteChild = 0x40;     // FILE_DELETE_CHILD
constexpr uint32_t kDelete = 0x10000;       // DELETE
constexpr uint32_t kWriteDac = 0x40000;     // WRITE_DAC
constexpr uint32_t kWriteOwner = 0x80000;   // WRITE_OWNER
}  // namespace access

// One folder's descriptor, as far as the checks need it.
struct FolderDescriptor {
  bool ownedByAdministrators = false;
  // Rights granted to anyone who is not an administrator: on the folder
  // itself, and passed on to what is created inside it. Deny entries are
  // not subtracted, so this errs towards refusing.
  uint32_t othersOnItself = 0;
  uint32_t othersInherited = 0;
};

// Reads "O:...G:...D:..." text. `administrators` lists SIDs to count as
// administrators besides SYSTEM, Administrators and TrustedInstaller (the
// running administrator's own account). Empty for text it cannot read; a
// descriptor without a DACL grants everyone everything.
std::optional<FolderDescriptor> ReadFolderDescriptor(std::wstring_view sddl,
                                                     const std::vector<std::wstring>& administrators);

// The folder that holds the product: no one else may add, write, delete or
// change rights in it, nor in what it passes on to its files.
bool ProtectsInstallFolder(const FolderDescriptor& folder);

// A folder on the way to the install folder, with its parent's descriptor
// (none for a drive's root): no one else may remove, rename or replace it,
// nor change its rights.
// Making new folders beside it, as every user may in C:\, is harmless.
bool FixesPathFolder(const FolderDescriptor& folder, const FolderDescriptor* parent);

}  // namespace klp
