#include "singletons/gyc_scriptsconfig.h"

#include "singletons/gyc_settingscpp.h"

#include <atomic>

namespace {
constinit std::atomic<bool> debugFlag{false};
}

GYCScriptsConfig &GYCScriptsConfig::get()
{
    static GYCScriptsConfig instance;
    return instance;
}

GYCScriptsConfig::GYCScriptsConfig() = default;

bool GYCScriptsConfig::isDebug()
{
    return debugFlag.load(std::memory_order_relaxed);
}

void GYCScriptsConfig::setDebug(bool value)
{
    debugFlag.store(value, std::memory_order_relaxed);
}

bool GYCScriptsConfig::isUpgrade() const
{
    return GYCSettingsCPP::get().version() != getVersion();
}
