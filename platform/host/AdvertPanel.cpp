/*
 * Keeps one panel at a time: showing a new one pushes the old one aside, Step runs the countdown
 * and Close ends it, each returning the text owed to a rewarded advert when there is one.
 */
#include "platform/host/AdvertPanel.h"

#include <cmath>

namespace sq
{
namespace
{
// NaN, infinite and negative times count as 0, so m_remaining stays finite and a bad frame time
// cannot lengthen the countdown.
float Sane(float seconds)
{
    return std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
}
} // namespace

std::optional<std::string> AdvertPanel::PushAside()
{
    std::optional<std::string> owed;
    if (m_kind == Kind::Rewarded) owed = REPLACED;
    m_kind = Kind::None;
    return owed;
}

std::optional<std::string> AdvertPanel::ShowRewarded(const std::string& award, float seconds)
{
    std::optional<std::string> owed = PushAside();
    m_kind = Kind::Rewarded;
    m_label = "Rewarded advert";
    m_award = award;
    m_remaining = Sane(seconds);
    return owed;
}

std::optional<std::string> AdvertPanel::ShowPlain(const std::string& label, float seconds)
{
    std::optional<std::string> owed = PushAside();
    m_kind = Kind::Plain;
    m_label = label;
    m_award.clear();
    m_remaining = Sane(seconds);
    return owed;
}

std::optional<std::string> AdvertPanel::Step(float seconds)
{
    if (m_kind == Kind::None) return std::nullopt;
    m_remaining -= Sane(seconds);
    if (m_remaining > 0.0f) return std::nullopt;
    m_remaining = 0.0f;
    // Saved before the panel is cleared, because the kind decides whether the award is returned.
    Kind finished = m_kind;
    m_kind = Kind::None;
    if (finished == Kind::Rewarded) return m_award;
    return std::nullopt;
}

std::optional<std::string> AdvertPanel::Close()
{
    std::optional<std::string> answer;
    if (m_kind == Kind::Rewarded) answer = CLOSED_EARLY;
    m_kind = Kind::None;
    m_remaining = 0.0f;
    return answer;
}

int AdvertPanel::CountdownSeconds() const
{
    // Rounds up: 2.1 seconds left shows 3 and 0.4 shows 1.
    return m_kind == Kind::None ? 0 : static_cast<int>(std::ceil(m_remaining));
}
} // namespace sq
