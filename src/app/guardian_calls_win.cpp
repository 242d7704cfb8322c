#include "app/guardian_calls_win.hpp"

namespace mv::app {
namespace {

const GuardianApi kSystem{};
const GuardianApi* g_api = &kSystem;
bool g_enabled = true;

}  // namespace

const GuardianApi& GuardianCalls() { return *g_api; }

bool GuardiansEnabled() { return g_enabled; }

ScopedGuardianApi::ScopedGuardianApi(const GuardianApi* api)
    : ScopedOverride(g_api, api ? api : &kSystem) {}

ScopedGuardianEnabled::ScopedGuardianEnabled(bool enabled) : ScopedOverride(g_enabled, enabled) {}

}  // namespace mv::app
