#include "app/process_protection.hpp"

#include <aclapi.h>

#include <array>
#include <vector>

#include "base/diagnostic.hpp"
#include "base/handles_win.hpp"

namespace mv::app {
namespace {

constexpr DWORD kAllProcessRights = STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0xFFFF;

struct Protection {
  std::vector<BYTE> user;  // the token's user SID
  std::array<BYTE, SECURITY_MAX_SID_SIZE> everyone{}, ownerRights{}, system{};
  std::vector<BYTE> acl;
  SECURITY_DESCRIPTOR descriptor{};
  SECURITY_ATTRIBUTES attributes{};
  bool ok = false;

  Protection() { ok = Make(); }

  static bool Sid(WELL_KNOWN_SID_TYPE type, std::array<BYTE, SECURITY_MAX_SID_SIZE>& sid) {
    DWORD size = static_cast<DWORD>(sid.size());
    if (CreateWellKnownSid(type, nullptr, sid.data(), &size)) return true;
    base::LogFailure("protection: CreateWellKnownSid");
    return false;
  }

  bool UserSid() {
    base::KernelHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Put())) {
      base::LogFailure("protection: OpenProcessToken");
      return false;
    }
    DWORD size = 0;
    GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
    std::vector<BYTE> info(size);
    if (size == 0 || !GetTokenInformation(token.Get(), TokenUser, info.data(), size, &size)) {
      base::LogFailure("protection: GetTokenInformation(TokenUser)");
      return false;
    }
    const PSID sid = reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid;
    user.assign(static_cast<BYTE*>(sid), static_cast<BYTE*>(sid) + GetLengthSid(sid));
    return true;
  }

  bool Make() {
    if (!UserSid() || !Sid(WinWorldSid, everyone) || !Sid(WinCreatorOwnerRightsSid, ownerRights) ||
        !Sid(WinLocalSystemSid, system)) {
      return false;
    }
    const struct {
      bool allow;
      DWORD rights;
      PSID sid;
    } entries[] = {
        // A deny first, whatever any other entry grants.
        {false, kDeniedToEveryone, everyone.data()},
        // Takes the place of the owner's implicit right to rewrite the list (Windows since Vista).
        {true, kLeftToTheUser, ownerRights.data()},
        {true, kLeftToTheUser, user.data()},
        {true, kAllProcessRights, system.data()},
    };
    DWORD size = sizeof(ACL);
    for (const auto& entry : entries) {
      size += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(entry.sid);
    }
    acl.assign(size, 0);
    auto* list = reinterpret_cast<ACL*>(acl.data());
    if (!InitializeAcl(list, size, ACL_REVISION)) {
      base::LogFailure("protection: InitializeAcl");
      return false;
    }
    for (const auto& entry : entries) {
      const BOOL added = entry.allow
                             ? AddAccessAllowedAce(list, ACL_REVISION, entry.rights, entry.sid)
                             : AddAccessDeniedAce(list, ACL_REVISION, entry.rights, entry.sid);
      if (!added) {
        base::LogFailure("protection: adding an entry to the access list");
        return false;
      }
    }
    if (!InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&descriptor, TRUE, list, FALSE)) {
      base::LogFailure("protection: the security descriptor");
      return false;
    }
    attributes = {sizeof attributes, &descriptor, FALSE};
    return true;
  }
};

bool g_protectThisProcess = true;

Protection& TheProtection() {
  static Protection protection;
  return protection;
}

}  // namespace

SECURITY_ATTRIBUTES* ProtectedProcessAttributes() {
  Protection& protection = TheProtection();
  return protection.ok ? &protection.attributes : nullptr;
}

bool ProtectThisProcess() {
  if (!g_protectThisProcess) return true;
  Protection& protection = TheProtection();
  if (!protection.ok) return false;
  const DWORD error =
      SetSecurityInfo(GetCurrentProcess(), SE_KERNEL_OBJECT,
                      DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                      nullptr, reinterpret_cast<ACL*>(protection.acl.data()), nullptr);
  if (error == ERROR_SUCCESS) return true;
  base::LogFailureWith(error, "protection: SetSecurityInfo on this process");
  return false;
}

ScopedThisProcessProtection::ScopedThisProcessProtection(bool protect)
    : ScopedOverride(g_protectThisProcess, protect) {}

}  // namespace mv::app
