/*
 * Hands a record's text to the settings store; a refused text is held in m_waiting until Retry
 * passes it to Write again, and m_told keeps a run of failures down to one notice.
 */
#include "profile/RecordWriter.h"

#include "platform/app/Application.h"
#include "platform/core/Log.h"
#include "platform/scene/World.h"
#include "platform/store/SettingsStore.h"

#include <fmt/format.h>

using namespace sq;

namespace
{
uint64_t FrameNow()
{
    World* world = World::Current();
    return world ? world->time.frameCount : 0;
}
} // namespace

bool RecordWriter::Write(std::string text)
{
    SettingsStore* store = Application::Store();
    std::string reason = "no settings store";
    bool written = false;
    if (store)
    {
        try
        {
            written = store->SetString(m_key, text);
            if (!written) reason = store->LastError().empty() ? "the store refused it" : store->LastError();
        }
        catch (const std::exception& e)
        {
            // written is still false here, so an exception is handled like a refusal.
            reason = e.what();
        }
    }
    if (written)
    {
        if (m_told) Log::Info(fmt::format("{}: written again; nothing was lost", m_key));
        m_pending = m_told = false;
        m_waiting.clear();
        return true;
    }
    m_waiting = std::move(text);
    m_pending = true;
    // A failure at frame 300 is tried again from frame 360, and another failure then sets a new
    // wait.
    m_nextTryFrame = FrameNow() + RETRY_FRAMES;
    if (!m_told)
    {
        m_told = true;
        Log::Warning(fmt::format("{}: the record could not be written ({}); it is kept in memory and tried "
                                 "again every second",
                                 m_key, reason));
        Application::Notify("Progress could not be saved yet; the game keeps trying");
    }
    return false;
}

void RecordWriter::Retry()
{
    // Write takes its text by value, so m_waiting can be refilled if this try fails too.
    if (m_pending && FrameNow() >= m_nextTryFrame) Write(std::move(m_waiting));
}
