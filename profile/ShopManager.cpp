/*
 * Keeps the shop record in memory in front of the settings store and serves the catalogue and skin
 * resources around it. Init loads the catalogue before the record, because the skin that fills in
 * a new or damaged record is the catalogue's first entry. The accessors run Init on demand, so
 * callers need no set-up order. A change is made in memory first and then passed whole to the
 * writer, and LateUpdate tries a refused write again. Preview results are cached per id, failures
 * included.
 */
#include "profile/ShopManager.h"

#include "platform/app/Application.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/render/Picture.h"
#include "platform/resources/Resources.h"
#include "platform/store/SettingsStore.h"
#include "platform/template/ComponentRegistry.h"
#include "platform/template/Template.h"
#include "profile/RecordBackup.h"

#include <algorithm>
#include <fmt/format.h>

using namespace sq;

SQ_REGISTER_COMPONENT(ShopManager)

namespace
{
// Lets Data return a valid reference when no catalogue is loaded.
const ShopData EMPTY_CATALOGUE;

bool Contains(const std::vector<std::string>& list, const std::string& id)
{
    return std::find(list.begin(), list.end(), id) != list.end();
}

void RemoveFirst(std::vector<std::string>& list, const std::string& id)
{
    // An id that is not listed changes nothing; of a repeated id only the first entry goes.
    if (auto it = std::find(list.begin(), list.end(), id); it != list.end()) list.erase(it);
}

// Ids reach resource paths from the stored record too, so anything that is not a plain name is refused.
bool UsableId(const std::string& id, const char* what)
{
    // Empty means no skin, which is an ordinary case, so it is refused without a warning.
    if (id.empty()) return false;
    if (!ShopData::IsSkinId(id))
    {
        Log::Warning(fmt::format("ShopManager: {}: \"{}\" is not a skin id", what, id));
        return false;
    }
    return true;
}
} // namespace

void ShopManager::Init()
{
    World* world = World::Current();
    data = world ? world->resources().LoadAsset<ShopData>("ShopData") : nullptr;
    // Awake runs Init even when an accessor already has, so the record starts blank here and is
    // read afresh.
    save = ShopSave{};
    SettingsStore* store = Application::Store();
    const std::string firstSkin = data && !data->skinList.empty() ? data->skinList.front() : std::string();
    if (store && store->HasKey(SAVE_NAME))
    {
        // Whatever type the value was stored with, its bytes are the text to read or keep.
        const std::string text = store->GetText(SAVE_NAME).value_or("");
        std::vector<std::string> problems;
        std::string error;
        std::optional<ShopSave> stored = ShopSave::Read(text, &problems, &error);
        if (stored) save = std::move(*stored);
        // A record can be readable and still damaged, when single fields or entries were reported
        // as problems.
        const bool damaged = !stored || !problems.empty();
        // Whatever was lost, the player still owns and wears the built-in skin: the game never
        // writes a record that owns nothing or wears nothing.
        if (!firstSkin.empty() && !Contains(save.owned, firstSkin) && (damaged || save.owned.empty()))
            save.owned.insert(save.owned.begin(), firstSkin);
        // Kept apart from the owned check, since an undamaged record can own skins and still wear
        // none.
        if (save.currentSkin.empty()) save.currentSkin = firstSkin;
        // The next change replaces the stored text: keep it aside first.
        if (damaged)
            RecordBackup::KeepAndWarn(SAVE_NAME, text, stored.has_value(), problems, error,
                                      "starting from the built-in skin");
    }
    else
    {
        // Nothing is written in this branch: a new record reaches the store with the first change.
        if (save.owned.empty() && !firstSkin.empty())
        {
            save.owned.push_back(firstSkin);
            save.currentSkin = firstSkin;
        }
        Log::Warning("Init shop data!");
    }
    initialized = true;
}

const ShopData& ShopManager::Data()
{
    if (!initialized) Init();
    return data ? *data : EMPTY_CATALOGUE;
}

bool ShopManager::CatalogueLoaded()
{
    if (!initialized) Init();
    return data != nullptr;
}

const ShopSave& ShopManager::Record()
{
    if (!initialized) Init();
    return save;
}

std::string ShopManager::CurrentSkin()
{
    if (!initialized) Init();
    return save.currentSkin;
}

void ShopManager::SetCurrentSkin(const std::string& id)
{
    if (!initialized) Init();
    save.currentSkin = id;
    RemoveFirst(save.newUnlocks, id);
    Write();
}

bool ShopManager::IsFullSkin()
{
    // Without a catalogue the right side is 0, so the answer is true.
    return Record().owned.size() >= Data().skinList.size();
}

bool ShopManager::Owned(const std::string& id)
{
    return Contains(Record().owned, id);
}

bool ShopManager::HasNew()
{
    return !Record().newUnlocks.empty();
}

bool ShopManager::IsNew(const std::string& skinName)
{
    return Contains(Record().newUnlocks, skinName);
}

// An unlocked skin is either worn at once and taken off the new list, or listed as new until
// SetCurrentSkin wears it.
void ShopManager::Unlock(const std::string& id, bool equip)
{
    if (!initialized) Init();
    save.owned.push_back(id);
    if (equip)
    {
        save.currentSkin = id;
        RemoveFirst(save.newUnlocks, id);
    }
    else
        save.newUnlocks.push_back(id);
    Write();
}

// Touches neither owned nor currentSkin, so a claim alone does not make Owned true for the id.
void ShopManager::Claim(const std::string& id)
{
    if (!initialized) Init();
    save.rvLocks.push_back(id);
    save.newUnlocks.push_back(id);
    Write();
}

std::string ShopManager::SkinInProgress(int index)
{
    if (!CatalogueLoaded()) return {};
    const std::vector<std::string>& list = data->skinList;
    // Must be a signed int, or a negative index would be converted to a huge unsigned one. With 5
    // skins, index 7 gives 2, and index -2 gives (-2 + 5) % 5 = 3. It must also not be 0, which
    // ShopData::Read ensures by refusing an empty list.
    const int n = int(list.size());
    // A negative index (only from a damaged record) still picks a catalogue position.
    const std::string& candidate = list[size_t(((index % n) + n) % n)];
    // The default skin is passed over as a candidate. When the candidate is ruled out, the first
    // unowned skin in catalogue order takes its place.
    if (!Owned(candidate) && candidate != DEFAULT_SKIN) return candidate;
    for (const std::string& id : list)
        if (!Owned(id)) return id;
    return {};
}

std::string ShopManager::RandomRewardSkin()
{
    std::vector<std::string> unowned;
    for (const std::string& id : Data().skinList)
        if (!Owned(id)) unowned.push_back(id);
    // Leaves before the draw, which needs at least one entry to pick from.
    if (unowned.empty()) return {};
    return unowned[size_t(Random::Range(0, int(unowned.size())))];
}

const Template* ShopManager::GetSkinModel(const std::string& skinName)
{
    World* world = World::Current();
    if (!world || !UsableId(skinName, "GetSkinModel")) return nullptr;
    const std::string path = std::string("Skins/") + skinName;
    // Asked first, so that a skin without a model gives null and LoadTemplate is not called for
    // it.
    if (!world->resources().Exists(path, ".json")) return nullptr;
    return world->resources().LoadTemplate(*world, path);
}

std::shared_ptr<const Picture> ShopManager::GetSkinPreview(const std::string& skinName)
{
    World* world = World::Current();
    if (!world || !UsableId(skinName, "GetSkinPreview")) return nullptr;
    // A null picture counts as a cached result, so a failed load is not tried again.
    if (auto it = previews.find(skinName); it != previews.end()) return it->second;
    std::shared_ptr<const Picture> picture = Picture::Load(world->resources(), "Skins/Preview/" + skinName);
    previews[skinName] = picture;
    return picture;
}

bool ShopManager::HasSkinPreview(const std::string& skinName)
{
    World* world = World::Current();
    if (!world || !UsableId(skinName, "HasSkinPreview")) return false;
    // A load already made by GetSkinPreview settles the question; otherwise the file is checked
    // once per id and the answer kept.
    if (auto it = previews.find(skinName); it != previews.end()) return it->second != nullptr;
    auto [it, added] = previewReadable.try_emplace(skinName, false);
    if (added) it->second = Picture::Readable(world->resources(), "Skins/Preview/" + skinName);
    return it->second;
}

void ShopManager::Write()
{
    writer.Write(save.Write());
}
