#pragma once
// The desktop host's stand-in for an advert: a panel on top of the game. A rewarded advert counts
// down and, watched to the end, answers with the award it was asked for; closed early or pushed
// aside by another advert it answers a failure. Other adverts are a short labelled panel with no
// answer. Pure state, stepped by the host, so it can be tested and drawn separately.

#include <optional>
#include <string>

namespace sq
{
class AdvertPanel
{
public:
    enum class Kind
    {
        None,
        Rewarded,
        Plain
    };

    static constexpr const char* CLOSED_EARLY = "fail: closed before the end";
    static constexpr const char* REPLACED = "fail: replaced by another advert";

    // Both return the answer owed to a rewarded advert that the new panel pushes aside.
    std::optional<std::string> ShowRewarded(const std::string& award, float seconds);
    std::optional<std::string> ShowPlain(const std::string& label, float seconds);
    // Advances the countdown by real seconds; the answer of a rewarded advert watched to the end.
    std::optional<std::string> Step(float seconds);
    // The viewer closes the panel; a rewarded advert that has not finished answers a failure.
    std::optional<std::string> Close();

    Kind Showing() const { return m_kind; }
    bool Visible() const { return m_kind != Kind::None; }
    const std::string& Label() const { return m_label; }
    const std::string& Award() const { return m_award; }
    float RemainingSeconds() const { return m_remaining; }
    // Whole seconds left, as a countdown shows them (3, 2, 1).
    int CountdownSeconds() const;

private:
    std::optional<std::string> PushAside();

    Kind m_kind = Kind::None;
    std::string m_label;
    std::string m_award;
    float m_remaining = 0.0f;
};
} // namespace sq
