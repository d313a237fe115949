#include "services/ProfileView.h"

#include "platform/app/Application.h"
#include "platform/json/JsonFields.h"
#include "platform/json/SafeJson.h"
#include "platform/store/SettingsStore.h"

#include <optional>

using namespace sq;

namespace
{
std::optional<nlohmann::json> UserRecord()
{
    SettingsStore* store = Application::Store();
    if (!store || !store->HasKey("user.dat")) return std::nullopt;
    auto parsed = SafeJson::Parse(store->GetString("user.dat"));
    if (!parsed || !parsed.value->is_object()) return std::nullopt;
    return std::move(*parsed.value);
}
} // namespace

bool ProfileView::VIP()
{
    auto record = UserRecord();
    return record ? JsonFields::ReadBool(*record, "vip", false) : false;
}

int ProfileView::Level()
{
    auto record = UserRecord();
    return record ? JsonFields::ReadInt(*record, "level", 1) : 1;
}

bool ProfileView::VibrateOn()
{
    SettingsStore* store = Application::Store();
    return !store || store->GetInt("VibrateOn", 1) > 0;
}
