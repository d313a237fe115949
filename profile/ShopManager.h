#pragma once
// Everything about skins: the catalogue ("ShopData"), the shop record of owned, new and worn
// skins (written under "shop_save" right after every change) and the skin resources
// "Skins/<id>" (a model template with a SkinModel) and "Skins/Preview/<id>" (a picture).
// An empty skin id means "none": no skin is left to earn, or none is worn.

#include "core/Singleton.h"
#include "profile/RecordWriter.h"
#include "profile/ShopData.h"
#include "profile/ShopSave.h"

#include <map>
#include <memory>
#include <string>

namespace sq
{
class Picture;
class Template;
} // namespace sq

class ShopManager : public Singleton<ShopManager>
{
public:
    static constexpr const char* TYPE = "ShopManager";
    static constexpr const char* SAVE_NAME = "shop_save";
    static constexpr const char* DEFAULT_SKIN = "Default";
    static constexpr int UNLOCK_RANDOM_PRICE = 1500;

    // Loads the catalogue and the record; the members below run it first when it has not run.
    void Init();
    ShopManager() { UseLateUpdate(); }
    void Awake() override { Init(); }
    // A record the store refused is written again here, once its retry time has come.
    void LateUpdate() override { writer.Retry(); }
    // A change has not reached the store yet.
    bool Unsaved() const { return writer.Pending(); }

    // The catalogue; empty when "ShopData" did not load.
    const ShopData& Data();
    bool CatalogueLoaded();
    const ShopSave& Record();

    std::string CurrentSkin();
    // Wears the skin (owned or not) and takes it off the new list.
    void SetCurrentSkin(const std::string& id);
    // True once `owned` has at least as many entries as the catalogue (repeats count).
    bool IsFullSkin();
    bool Owned(const std::string& id);
    bool HasNew();
    bool IsNew(const std::string& skinName);
    void Unlock(const std::string& id, bool equip);
    void Claim(const std::string& id);
    // The reward skin being earned on cycle `index`; empty when every skin is owned.
    std::string SkinInProgress(int index);
    // A uniformly chosen unowned skin; empty when every skin is owned.
    std::string RandomRewardSkin();
    // Null when the id is empty, not a skin id, or has no such resource.
    const sq::Template* GetSkinModel(const std::string& skinName);
    std::shared_ptr<const sq::Picture> GetSkinPreview(const std::string& skinName);
    // Whether the skin has a preview picture that reads as one, without decoding its pixels:
    // the screens only name the sprite, and a headless run never draws it.
    bool HasSkinPreview(const std::string& skinName);

private:
    void Write();

    const ShopData* data = nullptr;
    ShopSave save;
    bool initialized = false;
    RecordWriter writer{SAVE_NAME};
    std::map<std::string, std::shared_ptr<const sq::Picture>> previews;
    std::map<std::string, bool> previewReadable;
};
