// The rights check of the install folder and the folders above it, over
// descriptors of real Windows folders as `icacls /save`-style SDDL text
// (Windows 10 22H2, a fresh installation; the user is alice, not an
// administrator) and of folders as Wine reports them.
#include <gtest/gtest.h>

#include <string>

#include "FolderRights.h"

namespace klp {
namespace {

#define TI L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"
#define ALICE L"S-1-5-21-1004336348-1177238915-682003330-1001"
#define WINE_USER L"S-1-5-21-0-0-0-1000"

const std::vector<std::wstring> kNoOthers;
const std::vector<std::wstring> kWineAdministrator{WINE_USER};

// C:\ : users may make folders in it (AD, written LC) and modify what
// they make there (the inherit-only modify entry).
constexpr wchar_t kDriveC[] =
    L"O:" TI L"G:" TI L"D:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)(A;OICIIO;SDGXGWGR;;;AU)"
    L"(A;;LC;;;AU)";
constexpr wchar_t kProgramFiles[] =
    L"O:" TI L"G:" TI L"D:PAI(A;;FA;;;" TI L")(A;CIIO;GA;;;" TI L")(A;;0x1301bf;;;SY)(A;OICIIO;GA;;;SY)"
    L"(A;;0x1301bf;;;BA)(A;OICIIO;GA;;;BA)(A;;0x1200a9;;;BU)(A;OICIIO;GXGR;;;BU)(A;OICIIO;GA;;;CO)"
    L"(A;;0x1200a9;;;AC)(A;OICIIO;GXGR;;;AC)(A;;0x1200a9;;;S-1-15-2-2)(A;OICIIO;GXGR;;;S-1-15-2-2)";
// A folder the elevated installer made in Program Files: inherited rights.
constexpr wchar_t kProductInProgramFiles[] =
    L"O:BAG:S-1-5-21-1004336348-1177238915-682003330-513D:AI(A;ID;FA;;;" TI L")(A;CIIOID;GA;;;" TI
    L")(A;ID;FA;;;SY)(A;OICIIOID;GA;;;SY)(A;ID;FA;;;BA)(A;OICIIOID;GA;;;BA)(A;ID;0x1200a9;;;BU)"
    L"(A;OICIIOID;GXGR;;;BU)(A;OICIIOID;GA;;;CO)(A;ID;0x1200a9;;;AC)(A;OICIIOID;GXGR;;;AC)";
// A folder the installer made elsewhere: rights of its own.
constexpr wchar_t kProductElsewhere[] =
    L"O:BAG:SYD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)(A;OICI;0x1200a9;;;S-1-15-2-1)";
constexpr wchar_t kUsers[] =
    L"O:SYG:SYD:PAI(A;OICIIO;GA;;;SY)(A;;FA;;;SY)(A;OICI;FA;;;BA)(A;;0x1200a9;;;BU)(A;OICIIO;GXGR;;;BU)"
    L"(A;;0x1200a9;;;WD)(A;OICIIO;GXGR;;;WD)";
constexpr wchar_t kAlicesProfile[] =
    L"O:SYG:SYD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;" ALICE L")";
// What alice made in C:\ herself: hers, and every signed-in user may
// modify it (inherited from C:\).
constexpr wchar_t kAlicesFolderOnC[] =
    L"O:" ALICE L"G:" ALICE L"D:AI(A;ID;FA;;;BA)(A;OICIIOID;GA;;;BA)(A;ID;FA;;;SY)(A;OICIIOID;GA;;;SY)"
    L"(A;OICIID;0x1200a9;;;BU)(A;ID;0x1301bf;;;AU)(A;OICIIOID;SDGXGWGR;;;AU)";
// A data drive's root: every signed-in user may modify it, but not delete
// what is in it.
constexpr wchar_t kDataDrive[] =
    L"O:SYG:SYD:AI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;;0x1301bf;;;AU)(A;OICIIO;SDGXGWGR;;;AU)(A;OICI;0x1200a9;;;BU)";
// Wine: owner and full control are the one account, which is an
// administrator there; everyone reads (a folder of mode 755).
constexpr wchar_t kWineFolder[] =
    L"O:" WINE_USER L"G:S-1-5-21-0-0-0-513D:(A;OICI;FA;;;SY)(A;OICI;FA;;;" WINE_USER L")(A;OICI;0x1200a9;;;WD)";
// Wine, mode 777: everyone may write.
constexpr wchar_t kWineOpenFolder[] =
    L"O:" WINE_USER L"G:S-1-5-21-0-0-0-513D:(A;OICI;FA;;;SY)(A;OICI;FA;;;" WINE_USER L")(A;OICI;0x1301ff;;;WD)";

struct Case {
  const char* name;
  const wchar_t* folder;
  const wchar_t* parent;  // nullptr: a drive's root
  const std::vector<std::wstring>& administrators;
  bool installFolder;  // may hold the product
  bool pathFolder;     // may stand on the way to it
};

const Case kCases[] = {
    {"drive C", kDriveC, nullptr, kNoOthers, false, true},
    {"Program Files", kProgramFiles, kDriveC, kNoOthers, true, true},
    {"product in Program Files", kProductInProgramFiles, kProgramFiles, kNoOthers, true, true},
    {"product made on C", kProductElsewhere, kDriveC, kNoOthers, true, true},
    {"product on a data drive", kProductElsewhere, kDataDrive, kNoOthers, true, true},
    {"data drive root", kDataDrive, nullptr, kNoOthers, false, true},
    {"Users", kUsers, kDriveC, kNoOthers, true, true},
    {"a user's profile", kAlicesProfile, kUsers, kNoOthers, false, false},
    {"a product folder in a user's profile", kProductElsewhere, kAlicesProfile, kNoOthers, true, false},
    {"a folder a user made on C", kAlicesFolderOnC, kDriveC, kNoOthers, false, false},
    {"Wine, its administrator named", kWineFolder, kWineFolder, kWineAdministrator, true, true},
    {"Wine, its administrator not named", kWineFolder, kWineFolder, kNoOthers, false, false},
    {"Wine, everyone may write", kWineOpenFolder, kWineFolder, kWineAdministrator, false, false},
    {"Wine, below a folder everyone may write", kWineFolder, kWineOpenFolder, kWineAdministrator, true, false},
    {"no DACL", L"O:BAD:NO_ACCESS_CONTROL", kDriveC, kNoOthers, false, false},
    {"no DACL given", L"O:BAG:BA", kDriveC, kNoOthers, false, false},
    {"empty DACL", L"O:BAD:P", kDriveC, kNoOthers, true, true},
    {"owned by a user, nothing granted", L"O:" ALICE L"D:P(A;OICI;FA;;;BA)", kDriveC, kNoOthers, false, false},
    {"owner's rights limited to reading", L"O:" ALICE L"D:P(A;;FR;;;OW)(A;OICI;FA;;;BA)", kDriveC, kNoOthers,
     false, false},
    {"owner rights entry of an administrator", L"O:BAD:P(A;;FA;;;OW)", kDriveC, kNoOthers, true, true},
    {"users may write the files it makes", L"O:BAD:P(A;OICI;FA;;;BA)(A;OIIO;FW;;;BU)", kDriveC, kNoOthers,
     false, true},
    {"users may add folders only", L"O:BAD:P(A;OICI;FA;;;BA)(A;;0x4;;;BU)", kDriveC, kNoOthers, false, true},
    {"users may take ownership", L"O:BAD:P(A;OICI;FA;;;BA)(A;;WO;;;BU)", kDriveC, kNoOthers, false, false},
    {"users may delete it", L"O:BAD:P(A;OICI;FA;;;BA)(A;;SD;;;BU)", kDriveC, kNoOthers, false, false},
    {"generic write as a number", L"O:BAD:P(A;OICI;FA;;;BA)(A;;0x40000000;;;BU)", kDriveC, kNoOthers, false,
     true},
    {"a denial is not counted, which errs towards refusing", L"O:BAD:P(D;;FA;;;BU)(A;;FA;;;BU)", kDriveC, kNoOthers, false, false},
    {"parent lets users delete what is in it", kProductElsewhere, L"O:BAD:P(A;;0x40;;;BU)", kNoOthers, true,
     false},
    {"parent lets users change its rights", kProductElsewhere, L"O:BAD:P(A;;WD;;;BU)", kNoOthers, true, false},
};

TEST(FolderRightsTest, FoldersAsWindowsAndWineDescribeThem) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::optional<FolderDescriptor> folder = ReadFolderDescriptor(c.folder, c.administrators);
    ASSERT_TRUE(folder.has_value());
    std::optional<FolderDescriptor> parent;
    if (c.parent) {
      parent = ReadFolderDescriptor(c.parent, c.administrators);
      ASSERT_TRUE(parent.has_value());
    }
    EXPECT_EQ(ProtectsInstallFolder(*folder), c.installFolder);
    EXPECT_EQ(FixesPathFolder(*folder, parent ? &*parent : nullptr), c.pathFolder);
  }
}

TEST(FolderRightsTest, TextItCannotReadIsNoDescriptor) {
  for (const wchar_t* text : {L"X:BA", L"O:BAD:P(A;;FA;;;BA", L"O:BAD:P(A;;QQ;;;BU)", L"O:BAD:P(A;ZZ;FA;;;BU)",
                              L"O:BAD:P(A;;0x1zz;;;BU)", L"O:BAD:P(A;;FA;BU)", L"O"}) {
    EXPECT_FALSE(ReadFolderDescriptor(text, kNoOthers).has_value()) << std::string(text, text + wcslen(text));
  }
}

}  // namespace
}  // namespace klp
