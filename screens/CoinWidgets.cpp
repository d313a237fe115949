/*
 * Keeps gem counter texts in step with the profile's balance by way of the event bus. A
 * coin-change event serves purely as a signal: its payload is ignored and the balance is read
 * again from the profile. A preview event does carry the value to show, which PreviewText turns
 * into text without touching the profile. Both widgets listen from OnEnable to OnDisable, whose
 * lists of events must match.
 */
#include "screens/CoinWidgets.h"

#include "platform/template/ComponentRegistry.h"
#include "platform/ui/UIText.h"
#include "profile/Profile.h"
#include "screens/ScreenEvents.h"

#include <cmath>
#include <cstdint>
#include <string>

using namespace sq;

SQ_REGISTER_COMPONENT(GlobalCoin)
SQ_REGISTER_COMPONENT(ProfileUI)

namespace
{
std::string Balance()
{
    Profile* p = Profile::Instance();
    return std::to_string(p ? p->Coins() : 0);
}
} // namespace

// The pointer form of any_cast gives null on a mismatch instead of throwing, and it matches the
// exact type held, so each accepted type needs its own test. Fractions round up: 12.1 gives "13".
// Other types, const char* included, give an empty string, which OnPreviewCoin ignores.
std::string PreviewText(const std::any& value)
{
    if (const int* i = std::any_cast<int>(&value)) return std::to_string(*i);
    if (const int64_t* l = std::any_cast<int64_t>(&value)) return std::to_string(*l);
    if (const float* f = std::any_cast<float>(&value))
        return std::to_string(static_cast<long long>(std::ceil(*f)));
    if (const double* d = std::any_cast<double>(&value))
        return std::to_string(static_cast<long long>(std::ceil(*d)));
    if (const std::string* s = std::any_cast<std::string>(&value)) return *s;
    return {};
}

void GlobalCoin::Fields(FieldVisitor& v)
{
    v.Field("coinText", coinText);
}

void GlobalCoin::OnEnable()
{
    ListenWhileShown(this, GameEvent::OnCoinChange, &GlobalCoin::OnCoinChange);
    ListenWhileShown(this, GameEvent::OnPreviewCoin, &GlobalCoin::OnPreviewCoin);
    if (coinText) coinText->text = Balance();
}

void GlobalCoin::OnDisable()
{
    StopListening(this, GameEvent::OnCoinChange, &GlobalCoin::OnCoinChange);
    StopListening(this, GameEvent::OnPreviewCoin, &GlobalCoin::OnPreviewCoin);
}

void GlobalCoin::OnCoinChange(GameEvent, Component*, const std::any&)
{
    if (coinText) coinText->text = Balance();
}

void GlobalCoin::OnPreviewCoin(GameEvent, Component*, const std::any& value)
{
    // A poster that sends nothing usable leaves the counter as it is.
    const std::string text = PreviewText(value);
    if (coinText && !text.empty()) coinText->text = text;
}

void ProfileUI::Fields(FieldVisitor& v)
{
    v.Field("coinText", coinText);
}

void ProfileUI::OnEnable()
{
    ListenWhileShown(this, GameEvent::OnCoinChange, &ProfileUI::OnCoinChange);
}

void ProfileUI::OnDisable()
{
    StopListening(this, GameEvent::OnCoinChange, &ProfileUI::OnCoinChange);
}

// This widget listens for OnCoinChange itself, so the first post also fills its own text, which
// OnEnable leaves alone.
void ProfileUI::OnShow()
{
    if (EventManager* bus = EventManager::Instance())
    {
        bus->PostNotification(GameEvent::OnCoinChange, this);
        bus->PostNotification(GameEvent::OnLevelChange, this);
    }
}

void ProfileUI::OnCoinChange(GameEvent, Component*, const std::any&)
{
    if (coinText) coinText->text = Balance();
}
